#include "support/Ffmpeg.h"

#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

#include <string>
#include <vector>

// A plain fork and exec rather than QProcess: ThreadSanitizer follows a fork, but loses track of
// the parent's locks after the way QProcess starts its child, and then reports races that are not.
bool runFfmpeg(const QStringList &args)
{
    std::vector<std::string> words{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    for (const QString &arg : args)
        words.push_back(arg.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
