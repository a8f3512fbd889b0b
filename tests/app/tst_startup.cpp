#include "tests/support/testsupport.h"
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void nothingYet() {}
};
ZV_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
