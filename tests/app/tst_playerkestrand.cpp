#include "tests/support/testsupport.h"
class TestModel : public QObject
{
    Q_OBJECT
private slots:
    void nothingYet() {}
};
ZV_TEST_MAIN(TestModel)
#include "tst_playerkestrand.moc"
