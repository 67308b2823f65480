#include "crashhandler.h"

#include <QDir>
#include <QFile>

#include <boost/stacktrace/safe_dump_to.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace jl::errorreport {

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr char Magic[] = "JLCRASH 1\n";

// Everything the handler needs is prepared here, before any crash.
char g_crashPath[4096];
char g_product[256];
alignas(16) char g_alternateStack[64 * 1024];

void writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    char text[32];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    writeAll(fd, text, std::size_t(n));
}

// Where the interrupted code was; 0 where the platform does not say.
unsigned long long faultAddress(void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void onFatalSignal(int signal, siginfo_t *, void *context)
{
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, Magic);
        writeText(fd, "signal ");
        writeNumber(fd, unsigned(signal), 10);
        writeText(fd, "\npid ");
        writeNumber(fd, unsigned(::getpid()), 10);
        writeText(fd, "\ntime ");
        writeNumber(fd, static_cast<unsigned long long>(::time(nullptr)), 10);
        writeText(fd, "\nproduct ");
        writeText(fd, g_product);
        writeText(fd, "\npc ");
        writeNumber(fd, faultAddress(context), 16);
        writeText(fd, "\nframes\n");
        void *frames[128] = {};
        const std::size_t n = boost::stacktrace::safe_dump_to(frames, sizeof frames);
        for (std::size_t i = 0; i < n && frames[i]; ++i) {
            writeNumber(fd, reinterpret_cast<unsigned long long>(frames[i]), 16);
            writeText(fd, "\n");
        }
        writeText(fd, "maps\n");
        const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(maps, buffer, sizeof buffer)) > 0)
                writeAll(fd, buffer, std::size_t(got));
            ::close(maps);
        }
        ::close(fd);
    }
    // The handler was reset on entry; the signal, blocked until we return,
    // then ends the process the ordinary way (exit status and core dump).
    ::raise(signal);
}

void copyInto(char *target, std::size_t size, const QByteArray &text)
{
    const std::size_t n = std::min(size - 1, std::size_t(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

} // namespace

void installFatalSignalHandler(const QString &crashFolder, const QString &productName)
{
    QDir().mkpath(crashFolder);
    const QString path = QDir(crashFolder).filePath(
        QStringLiteral("crash-%1.jlcrash").arg(::getpid()));
    copyInto(g_crashPath, sizeof g_crashPath, QFile::encodeName(path));
    copyInto(g_product, sizeof g_product, productName.toUtf8().replace('\n', ' '));

    // Warm up the unwinder now: its first use may load code, which a handler must not.
    void *warm[4];
    boost::stacktrace::safe_dump_to(warm, sizeof warm);

    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&alternate, nullptr);  // a stack overflow still gets a report

    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : FatalSignals)
        ::sigaction(signal, &action, nullptr);
}

QString SavedCrash::signalName() const
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV (invalid memory access)");
    case SIGBUS: return QStringLiteral("SIGBUS (bus error)");
    case SIGILL: return QStringLiteral("SIGILL (illegal instruction)");
    case SIGFPE: return QStringLiteral("SIGFPE (arithmetic error)");
    case SIGABRT: return QStringLiteral("SIGABRT (abort)");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

bool readSavedCrash(const QString &path, SavedCrash &crash)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (!data.startsWith(Magic))
        return false;
    const qsizetype framesAt = data.indexOf("\nframes\n");
    const qsizetype mapsAt = data.indexOf("\nmaps\n", framesAt);
    if (framesAt < 0 || mapsAt < 0)
        return false;
    crash = SavedCrash{};
    crash.path = path;
    quintptr pc = 0;
    const QList<QByteArray> header = data.mid(0, framesAt).split('\n');
    for (const QByteArray &line : header) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank);
        const QByteArray value = line.mid(blank + 1);
        if (key == "signal")
            crash.signal = value.toInt();
        else if (key == "pid")
            crash.pid = value.toLongLong();
        else if (key == "time")
            crash.time = QDateTime::fromSecsSinceEpoch(value.toLongLong());
        else if (key == "pc")
            pc = value.toULongLong(nullptr, 16);
        else if (key == "product")
            crash.productName = QString::fromUtf8(value);
    }
    const qsizetype firstFrame = framesAt + int(sizeof "\nframes\n") - 1;
    for (const QByteArray &line : data.mid(firstFrame, mapsAt - firstFrame).split('\n')) {
        bool ok = false;
        const quintptr address = line.toULongLong(&ok, 16);
        if (ok)
            crash.stack.frames.push_back(address);
    }
    crash.stack.memoryMap = data.mid(mapsAt + int(sizeof "\nmaps\n") - 1);
    // The handler's own frames and the signal trampoline come before the
    // interrupted code; the stack the user cares about starts at the fault.
    auto &frames = crash.stack.frames;
    const auto fault = std::find(frames.begin(), frames.end(), pc);
    if (pc != 0 && fault != frames.end())
        frames.erase(frames.begin(), fault);
    return crash.signal != 0;
}

QList<SavedCrash> takeSavedCrashes(const QString &crashFolder)
{
    QList<SavedCrash> crashes;
    const QDir folder(crashFolder);
    const QStringList files = folder.entryList({QStringLiteral("*.jlcrash")}, QDir::Files,
                                               QDir::Time | QDir::Reversed);
    for (const QString &name : files) {
        const QString path = folder.filePath(name);
        SavedCrash crash;
        if (readSavedCrash(path, crash))
            crashes << crash;
        QFile::remove(path);
    }
    return crashes;
}

} // namespace jl::errorreport
