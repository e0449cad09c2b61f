#include "cli/PasswordPrompt.h"

#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// The controlling terminal, closed on every path.
class Terminal
{
public:
    Terminal() : m_fd(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
    ~Terminal()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The terminal of the prompt that waits, for an interrupt that ends the process meanwhile: the
// destructor below never runs then.
struct WaitingPrompt
{
    std::mutex mutex;
    int fd = -1;
    termios original{};
};

WaitingPrompt &waitingPrompt()
{
    // Never destroyed: the watcher thread may ask while static destructors run.
    static WaitingPrompt *const prompt = new WaitingPrompt;
    return *prompt;
}

// Echo off for the lifetime of the object.
class EchoOff
{
public:
    explicit EchoOff(int fd) : m_fd(fd) { m_saved = tcgetattr(fd, &m_original) == 0; }
    bool apply()
    {
        if (!m_saved)
            return false;
        termios quiet = m_original;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        WaitingPrompt &waiting = waitingPrompt();
        const std::lock_guard lock(waiting.mutex);
        if (tcsetattr(m_fd, TCSAFLUSH, &quiet) != 0)
            return false;
        waiting.fd = m_fd;
        waiting.original = m_original;
        return true;
    }
    ~EchoOff()
    {
        if (!m_saved)
            return;
        WaitingPrompt &waiting = waitingPrompt();
        const std::lock_guard lock(waiting.mutex);
        tcsetattr(m_fd, TCSAFLUSH, &m_original);
        waiting.fd = -1;
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int m_fd;
    termios m_original{};
    bool m_saved = false;
};

} // namespace

bool RestoreTerminalOfWaitingPrompt()
{
    WaitingPrompt &waiting = waitingPrompt();
    const std::lock_guard lock(waiting.mutex);
    if (waiting.fd < 0)
        return false;
    tcsetattr(waiting.fd, TCSAFLUSH, &waiting.original);
    // The line the user was typing on ends, as after Enter.
    [[maybe_unused]] const ssize_t written = ::write(waiting.fd, "\n", 1);
    waiting.fd = -1;
    return true;
}

bool CanPromptForPassword()
{
    const Terminal terminal;
    return terminal.fd() >= 0 && isatty(terminal.fd());
}

std::optional<QString> PromptForPassword(const QString &prompt)
{
    const Terminal terminal;
    if (terminal.fd() < 0 || !isatty(terminal.fd()))
        return std::nullopt;
    EchoOff echo(terminal.fd());
    if (!echo.apply())
        return std::nullopt;
    const QByteArray promptBytes = prompt.toUtf8();
    if (::write(terminal.fd(), promptBytes.constData(), size_t(promptBytes.size())) < 0)
        return std::nullopt;
    QByteArray line;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(terminal.fd(), &c, 1);
        if (got <= 0)
            return std::nullopt;
        if (c == '\n')
            break;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace cli
