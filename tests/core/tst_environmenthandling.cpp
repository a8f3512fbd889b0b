// One environment variable as a value or a ':' list, and string splitting.
#include "core/environmenthandling.h"

#include "tests/support/testsupport.h"

#include <cstdlib>

namespace {

using Strings = std::vector<std::string>;

const char *const var = "ZV_TEST_ENV_VAR";

// Puts the variable in a known state: "<unset>" removes it.
void prepare(const QByteArray &value)
{
    if (value == "<unset>")
        ::unsetenv(var);
    else
        ::setenv(var, value.constData(), 1);
}

QByteArray current()
{
    const char *v = std::getenv(var);
    return v ? QByteArray(v) : QByteArray("<unset>");
}

} // namespace

Q_DECLARE_METATYPE(Strings)

class TestEnvironmentHandling : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ::unsetenv(var); }

    void getAndSet()
    {
        EnvironmentHandling plain(var, EnvironmentHandling::Plain);
        QCOMPARE(plain.get(), std::string());
        QVERIFY(plain.getVector().empty());
        QVERIFY(plain.set(std::string("x:y")));
        QCOMPARE(current(), QByteArray("x:y"));
        QCOMPARE(plain.get(), std::string("x:y"));
        // The vector form cuts at ':' whatever the type.
        QCOMPARE(plain.getVector(), (Strings{"x", "y"}));
        QVERIFY(plain.set(std::string()));
        QCOMPARE(current(), QByteArray(""));
        QVERIFY(plain.getVector().empty());

        QVERIFY(plain.set(Strings{"a", "b", "c"}));
        QCOMPARE(current(), QByteArray("abc"));
        EnvironmentHandling list(var, EnvironmentHandling::List);
        QVERIFY(list.set(Strings{"a", "b", "c"}));
        QCOMPARE(current(), QByteArray("a:b:c"));
        QCOMPARE(list.getVector(), (Strings{"a", "b", "c"}));
        QVERIFY(list.set(Strings{}));
        QCOMPARE(current(), QByteArray(""));
        // Any value other than List behaves as Plain.
        EnvironmentHandling other(var, EnvironmentHandling::EnvVarType(7));
        QVERIFY(other.set(Strings{"a", "b"}));
        QCOMPARE(current(), QByteArray("ab"));
    }

    void failedSetIsReported()
    {
        // The environment refuses names that are empty or hold '='.
        EnvironmentHandling bad("ZV=BAD", EnvironmentHandling::List);
        QVERIFY(!bad.set(std::string("x")));
        QVERIFY(!bad.set(Strings{"x", "y"}));
        EnvironmentHandling empty("", EnvironmentHandling::Plain);
        QVERIFY(!empty.set(std::string("x")));
        QVERIFY(!empty.append(std::string("x")));
    }

    void addElement_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("front");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("after");
        const int L = EnvironmentHandling::List, P = EnvironmentHandling::Plain;
        QTest::newRow("append cleans both ends") << L << false << QByteArray("/a:/b:") << QByteArray(":/c") << true << QByteArray("/a:/b:/c");
        QTest::newRow("prepend keeps slashes") << L << true << QByteArray("/a:/b:") << QByteArray("/c/") << true << QByteArray("/c/:/a:/b");
        QTest::newRow("append separator only") << L << false << QByteArray("/a") << QByteArray(":") << false << QByteArray("/a");
        QTest::newRow("prepend empty") << L << true << QByteArray("/a") << QByteArray("") << false << QByteArray("/a");
        QTest::newRow("append to unset verbatim") << L << false << QByteArray("<unset>") << QByteArray(":x:") << true << QByteArray(":x:");
        QTest::newRow("prepend to unset verbatim") << L << true << QByteArray("<unset>") << QByteArray(":") << true << QByteArray(":");
        QTest::newRow("append to empty") << L << false << QByteArray("") << QByteArray("x") << true << QByteArray(":x");
        QTest::newRow("prepend to empty") << L << true << QByteArray("") << QByteArray("x") << true << QByteArray("x:");
        QTest::newRow("append twice listed twice") << L << false << QByteArray("x") << QByteArray("x") << true << QByteArray("x:x");
        QTest::newRow("plain append keeps colons") << P << false << QByteArray("a:") << QByteArray(":b") << true << QByteArray("a:::b");
        QTest::newRow("plain prepend") << P << true << QByteArray("a") << QByteArray("b") << true << QByteArray("b:a");
    }

    void addElement()
    {
        QFETCH(int, type);
        QFETCH(bool, front);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, element);
        QFETCH(bool, result);
        QFETCH(QByteArray, after);
        prepare(before);
        EnvironmentHandling env(var, EnvironmentHandling::EnvVarType(type));
        const std::string e = element.toStdString();
        QCOMPARE(front ? env.prepend(e) : env.append(e), result);
        QCOMPARE(current(), after);
    }

    void stripSeparators_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        const int L = EnvironmentHandling::List, P = EnvironmentHandling::Plain;
        QTest::newRow("double colon") << L << QByteArray("::") << QByteArray(":");
        QTest::newRow("both ends") << L << QByteArray(":a:") << QByteArray("a");
        QTest::newRow("only one each end") << L << QByteArray("::a::") << QByteArray(":a:");
        QTest::newRow("nothing to strip") << L << QByteArray("a") << QByteArray("a");
        QTest::newRow("colon alone") << L << QByteArray(":") << QByteArray("");
        QTest::newRow("empty") << L << QByteArray("") << QByteArray("");
        QTest::newRow("colon and one char") << L << QByteArray(":a") << QByteArray("a");
        QTest::newRow("plain unchanged") << P << QByteArray(":a:") << QByteArray(":a:");
    }

    void stripSeparators()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        EnvironmentHandling env(var, EnvironmentHandling::EnvVarType(type));
        QCOMPARE(QByteArray::fromStdString(env._p_stripSeparators(text.toStdString())), expected);
    }

    void split_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<Strings>("expected");
        QTest::newRow("empty pieces dropped") << QByteArray("::a::b:") << ':' << Strings{"a", "b"};
        QTest::newRow("empty text") << QByteArray("") << ':' << Strings{};
        QTest::newRow("no delimiter") << QByteArray("abc") << ':' << Strings{"abc"};
        QTest::newRow("other delimiter") << QByteArray("/opt//zorvane/") << '/' << Strings{"opt", "zorvane"};
        QTest::newRow("only delimiters") << QByteArray(":::") << ':' << Strings{};
    }

    void split()
    {
        QFETCH(QByteArray, text);
        QFETCH(char, delimiter);
        QFETCH(Strings, expected);
        // Pieces go behind what the list already holds, and the same list comes back.
        Strings pieces{"kept"};
        Strings &returned = StringOps::split(text.toStdString(), delimiter, pieces);
        QCOMPARE(&returned, &pieces);
        expected.insert(expected.begin(), "kept");
        QCOMPARE(pieces, expected);
    }
};

ZV_TEST_MAIN(TestEnvironmentHandling)
#include "tst_environmenthandling.moc"
