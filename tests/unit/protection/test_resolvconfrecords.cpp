/*
 * Checks ResolvconfRecords::parseListing, which splits a listing into DnsDataFile records at each
 * "# resolv.conf from NAME" header line. Each header starts a record named after the rest of its
 * line, and the lines that follow, up to the next header, become that record's content.
 */
#include "resolvconfrecords.h"

#include <QtTest>

// The "-l" listing of resolvconf and openresolv, read back into records that
// the tool can add again byte for byte.
class TestResolvconfRecords : public QObject
{
    Q_OBJECT

private slots:
    // An empty listing gives no records, and two headers in a row give an empty record. Other
    // comment lines stay in the content, and text before the first header is dropped. A last line
    // without a line end gets one added, as the fourth row shows.
    void parseListing_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::newRow("none") << QByteArray() << QStringList() << QList<QByteArray>();
        QTest::newRow("two records") << QByteArray(
            "# resolv.conf from eth0.dhclient\nsearch lan\nnameserver 192.168.1.1\n"
            "# resolv.conf from tun0.vpn\nnameserver 172.16.0.1\n")
                                     << QStringList {"eth0.dhclient", "tun0.vpn"}
                                     << QList<QByteArray> {"search lan\nnameserver 192.168.1.1\n",
                                                           "nameserver 172.16.0.1\n"};
        QTest::newRow("empty record, comment kept")
            << QByteArray(
                   "# resolv.conf from lo.inet\n# resolv.conf from wlan0\n# a comment\nnameserver 10.0.0.1\n")
            << QStringList {"lo.inet", "wlan0"}
            << QList<QByteArray> {"", "# a comment\nnameserver 10.0.0.1\n"};
        QTest::newRow("text before any record is dropped")
            << QByteArray("noise\n# resolv.conf from eth0\nnameserver 10.0.0.1") << QStringList {"eth0"}
            << QList<QByteArray> {"nameserver 10.0.0.1\n"};
    }
    void parseListing()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        // Names and contents are collected into separate lists, so a failed comparison shows which
        // of the two differs.
        const QList<DnsDataFile::Record> records = ResolvconfRecords::parseListing(output);
        QStringList gotNames;
        QList<QByteArray> gotContents;
        for (const DnsDataFile::Record &record : records) {
            gotNames << record.name;
            gotContents << record.content;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotContents, contents);
    }
};

QTEST_GUILESS_MAIN(TestResolvconfRecords)
#include "test_resolvconfrecords.moc"
