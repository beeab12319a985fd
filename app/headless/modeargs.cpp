/*
 * Splits the arguments of a command line mode into names and options, and reports failures and
 * output errors in one common form. namesOnly is the splitter with no options allowed, and
 * withOutputChecked reports through failWith, so both kinds of failure end as one line on stderr
 * and status 1. holdStandardStreams works on the descriptors themselves and has to run before
 * other files are opened to be of use.
 */
#include "modeargs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <algorithm>
#include <iostream>

// A lone "-" is a name, not an option.
bool isOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

bool splitModeArguments(const std::vector<std::string>& args,
                        std::initializer_list<std::string_view> valued,
                        std::initializer_list<std::string_view> flags, ModeArguments& out,
                        std::string& problem) {
    out = ModeArguments{};
    auto among = [](std::initializer_list<std::string_view> list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options || !isOption(a)) {
            out.names.push_back(a);
            continue;
        }
        // "--power=5" splits into "--power" and "5"; without an equals sign the whole argument is
        // the name.
        const std::size_t eq = a.find('=');
        std::string name = a.substr(0, eq);
        const bool takesValue = among(valued, name);
        if (!takesValue && !among(flags, name)) {
            problem = "unknown option " + name;
            return false;
        }
        for (const auto& given : out.options)
            if (given.first == name) {
                problem = name + " is given twice";
                return false;
            }
        std::string value;
        if (eq != std::string::npos) {
            if (!takesValue) {
                problem = name + " takes no value";
                return false;
            }
            value = a.substr(eq + 1);
        } else if (takesValue) {
            if (i + 1 >= args.size()) {
                problem = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so a value may begin with a dash,
            // and a "--" here is a value too.
            value = args[++i];
        }
        out.options.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool namesOnly(const std::string& mode, const std::vector<std::string>& args,
               std::vector<std::string>& names, std::string& error) {
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {}, {}, parsed, problem)) {
        names.clear();
        error = "vireo " + mode + ": " + problem + " (see vireo --help)";
        return false;
    }
    names = std::move(parsed.names);
    return true;
}

int failWith(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << message << '\n';
    return 1;
}

int withOutputChecked(const std::string& mode, int status) {
    std::cout.flush();
    // Cleared so that a failure recorded by an earlier write, with nothing left to flush now, is
    // not explained by a stale errno.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (flushed && !std::cout.fail() && !std::ferror(stdout))
        return status;
    std::cout.clear();
    std::clearerr(stdout);
    return failWith("vireo " + mode + ": cannot write the output: " +
                    (why ? std::strerror(why) : "the standard output refused it"));
}

void holdStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // open returns the lowest free descriptor, so going upwards from 0 normally yields fd
            // itself, which must then stay open. It keeps a file opened later from becoming
            // standard output. Being read-only, it still makes writes fail, so lost output is
            // noticed.
            const int got = ::open("/dev/null", O_RDONLY);
            if (got >= 0 && got != fd) {
                ::dup2(got, fd);
                ::close(got);
            }
        }
}
