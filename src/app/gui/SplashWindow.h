#pragma once

#include <QWidget>

class QLabel;

namespace app {

// TFSplash: the borderless picture with the program's title and version shown while the main
// window is created.
class SplashWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget *parent = nullptr);

    QString versionLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_version;
};

} // namespace app
