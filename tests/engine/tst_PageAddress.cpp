#include "engine/PageAddress.h"

#include <QtTest>

class TestPageAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userInfoIsLeftOutOfWhatIsShown_data();
    void userInfoIsLeftOutOfWhatIsShown();
    void refusalsQuoteNoUserInfo();
};

void TestPageAddress::userInfoIsLeftOutOfWhatIsShown_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char *name, const QString &text, const QString &shown) {
        QTest::newRow(name) << text << shown;
    };
    row("user and password", "https://me:secret@host/a", "https://host/a");
    row("user alone, port kept", "http://me@host:8080/", "http://host:8080/");
    row("up to the last @", " \uFEFFhttps://a:b@c@host?q", " \uFEFFhttps://host?q");
    row("typed user loads as http", "me@host/x", "host/x");
    row("@ in the path", "http://host/a@b", "http://host/a@b");
    row("@ in the query", "http://host?to=a@b", "http://host?to=a@b");
    row("@ in the fragment", "http://host#a@b", "http://host#a@b");
    row("no authority", "mailto:me@x", "mailto:me@x");
    row("data", "data:text/plain,a@b", "data:text/plain,a@b");
    row("a refused scheme too", "ftp://me:pw@host/", "ftp://host/");
    row("plain", "http://host/", "http://host/");
    row("empty", "", "");
}

void TestPageAddress::userInfoIsLeftOutOfWhatIsShown()
{
    QFETCH(QString, row);
    QFETCH(QString, shown);
    QCOMPARE(PageAddress::withoutUserInfo(row), shown);
    QCOMPARE(PageAddress::withoutUserInfo(shown), shown);
}

void TestPageAddress::refusalsQuoteNoUserInfo()
{
    // The address loaded keeps it.
    QCOMPARE(PageAddress::fromRow(QStringLiteral("https://me:secret@host/")).url,
             QStringLiteral("https://me:secret@host/"));
    const PageAddress refused = PageAddress::fromRow(QStringLiteral("http://me:secret@/"));
    QCOMPARE(refused.kind, PageAddress::Refuse);
    QCOMPARE(refused.reason, QStringLiteral("invalid address \"http:///\""));
}

QTEST_GUILESS_MAIN(TestPageAddress)
#include "tst_PageAddress.moc"
