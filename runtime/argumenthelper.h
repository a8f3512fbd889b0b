#pragma once

// Command-line handling shared by every tool: TCLAP checks the tool's own
// options, everything meant for Qt (after "--", or -qmljsdebugger) goes to the
// application object untouched.

#include <QByteArray>
#include <QVector>

#include <tclap/CmdLine.h>

#include <string>
#include <vector>

class ArgumentHelper
{
public:
    // Builds the tool's command line and splits argv into parser and Qt-only arguments.
    ArgumentHelper(int argc, char **argv);
    ~ArgumentHelper();

    ArgumentHelper(const ArgumentHelper &) = delete;
    ArgumentHelper &operator=(const ArgumentHelper &) = delete;

    // Runs TCLAP and acts on -c and -q (both end the process); returns when neither was given.
    void process();
    // The argument copy for the application object, null-terminated; built on first use.
    char **values();
    // Number of arguments in the copy; the application object keeps this reference.
    int &count();
    // Builds the copy once, running TCLAP first when runParser is true.
    void parse(bool runParser);
    // Drops the copy; the next values() or count() builds it again.
    void deInit();

    // Append arguments; a "--" sends every later one of the call to Qt only.
    void addArguments(const std::vector<std::string> &args, bool toParser);
    void addArguments(const QVector<QByteArray> &args, bool toParser);

    // The tool's command line, for tools that add options of their own before process().
    TCLAP::CmdLine &getParser() { return mParser; }

private:
    bool mParsed = false;
    char **mArgv = nullptr;
    int mArgc = 0;
    std::vector<std::string> mParserArgs;
    std::vector<std::string> mQtOnlyArgs;
    TCLAP::CmdLine mParser;
    TCLAP::SwitchArg *mShortVersionSwitch = nullptr;
    TCLAP::SwitchArg *mQuitSwitch = nullptr;
    // Room for a "not replaceable at runtime" switch; this tool never creates it.
    TCLAP::SwitchArg *mNoReplaceSwitch = nullptr;
    // Every string we allocated for the copy, freed from here: Qt rewrites
    // the array itself when it consumes its options.
    std::vector<char *> mAllocated;
};
