#pragma once

#include "BuildInfo.h"

#include <array>
#include <cstddef>

namespace app::detail {

template <std::size_t N>
constexpr auto MakeFileVersionMarker(const char (&version)[N])
{
    constexpr char prefix[] = "\x01MorvexFileVersion\x02";
    std::array<char, sizeof(prefix) - 1 + N> marker{};
    for (std::size_t i = 0; i + 1 < sizeof(prefix); ++i)
        marker[i] = prefix[i];
    for (std::size_t i = 0; i < N; ++i)
        marker[sizeof(prefix) - 1 + i] = version[i];
    return marker;
}

} // namespace app::detail

// Embeds the build's version in an executable where ReadFileVersion finds it. Use once, in the
// file that holds main(); `used` keeps the compiler and linker from dropping the unreferenced bytes.
#define MORVEX_EMBED_FILE_VERSION()                                                                  \
    [[gnu::used]] static constexpr auto morvexFileVersionMarker =                                    \
        app::detail::MakeFileVersionMarker(build::kVersion)
