#include "app/FileVersionMarker.h"
#include "app/gui/Application.h"

MORVEX_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    return app::runApplication(argc, argv);
}
