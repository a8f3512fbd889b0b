#include "runtime/argumenthelper.h"

#include "core/toolidentity.h"
#include "system/misccommon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string commandLineMessage()
{
    return std::string("Zorvane ") + zv::tool::shortName() + ", Version " + zv::tool::version() + "\n(Built "
        + zv::tool::buildDate() + " " + zv::tool::buildTime() + ")\n";
}

} // namespace

ArgumentHelper::ArgumentHelper(int argc, char **argv)
    : mParser(commandLineMessage(), ' ', zv::tool::version(), true)
{
    bool qtOnly = false;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i])
            continue;
        const std::string arg(argv[i]);
        if (arg == "--") {
            qtOnly = true;
            continue;
        }
        if (qtOnly || arg.find("-qmljsdebugger") != std::string::npos)
            mQtOnlyArgs.push_back(arg);
        else
            mParserArgs.push_back(arg);
    }

    mShortVersionSwitch =
        new TCLAP::SwitchArg("c", "shortversion", "Only print application version and quit.", false);
    mParser.add(mShortVersionSwitch);
    mQuitSwitch = new TCLAP::SwitchArg("q", "quit", "Kill already running tool process and quit.", false);
    mParser.add(mQuitSwitch);
}

ArgumentHelper::~ArgumentHelper()
{
    deInit();
    delete mShortVersionSwitch;
    delete mQuitSwitch;
    delete mNoReplaceSwitch;
}

void ArgumentHelper::parse(bool runParser)
{
    if (mParsed)
        return;
    deInit();
    if (runParser) {
        // TCLAP consumes its list; on help, version or a parse error it
        // prints and ends the process itself.
        std::vector<std::string> args = mParserArgs;
        mParser.parse(args);
    }

    const size_t total = mParserArgs.size() + mQtOnlyArgs.size();
    // One entry more than there are arguments: argv[argc] must be null, as
    // for the argv that main() receives.
    mArgv = new char *[total + 1];
    size_t n = 0;
    for (const std::vector<std::string> *list : {&mParserArgs, &mQtOnlyArgs}) {
        for (const std::string &arg : *list) {
            char *copy = new char[arg.size() + 1];
            std::memcpy(copy, arg.c_str(), arg.size() + 1);
            mAllocated.push_back(copy);
            mArgv[n++] = copy;
        }
    }
    mArgv[n] = nullptr;
    mParsed = true;
}

void ArgumentHelper::process()
{
    parse(true);
    if (mShortVersionSwitch && mShortVersionSwitch->isSet() && mShortVersionSwitch->getValue()) {
        std::fputs(zv::tool::version(), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    if (mQuitSwitch && mQuitSwitch->isSet() && mQuitSwitch->getValue())
        std::exit(MiscCommon::killExistingToolInstance() ? 0 : 1);
    if (mNoReplaceSwitch && mNoReplaceSwitch->isSet() && mNoReplaceSwitch->getValue()) {
        std::fputs("This tool can not be replaced at runtime.\n", stdout);
        std::fflush(stdout);
        std::exit(1);
    }
}

char **ArgumentHelper::values()
{
    parse(false);
    return mArgv;
}

int &ArgumentHelper::count()
{
    parse(false);
    mArgc = int(mParserArgs.size() + mQtOnlyArgs.size());
    return mArgc;
}

void ArgumentHelper::deInit()
{
    mParsed = false;
    if (!mArgv)
        return;
    // Free what we allocated, not what the array holds now: the application
    // object may have moved or dropped entries.
    for (char *s : mAllocated)
        delete[] s;
    mAllocated.clear();
    delete[] mArgv;
    mArgv = nullptr;
}

void ArgumentHelper::addArguments(const std::vector<std::string> &args, bool toParser)
{
    deInit();
    bool qtOnly = !toParser;
    for (const std::string &arg : args) {
        if (arg == "--") {
            qtOnly = true;
            continue;
        }
        (qtOnly ? mQtOnlyArgs : mParserArgs).push_back(arg);
    }
}

void ArgumentHelper::addArguments(const QVector<QByteArray> &args, bool toParser)
{
    deInit();
    bool qtOnly = !toParser;
    for (const QByteArray &arg : args) {
        if (std::strcmp(arg.constData(), "--") == 0) {
            qtOnly = true;
            continue;
        }
        (qtOnly ? mQtOnlyArgs : mParserArgs).push_back(std::string(arg.constData(), size_t(arg.size())));
    }
}
