// Installing the translation of a language: the embedded files of the
// language table, English without a file, missing and damaged files.
#include "logcapture.h"
#include "settings.h"
#include "translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Looks up "Settings" in the SystemTray context. When no installed translator holds it, the source
// text comes back, so "Settings" means English.
QString trayText()
{
    return QCoreApplication::translate("SystemTray", "Settings");
}
} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test; the name "Application" is the prefix the expected log lines start
    // with.
    void init() { m_owner.setObjectName(QStringLiteral("Application")); }

    void englishInstallsNone_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        // An empty language must behave like "en".
        QTest::newRow("no language chosen") << "";
    }

    void englishInstallsNone()
    {
        QFETCH(QString, language);
        LogCapture log;
        Translation translation(&m_owner);
        // French goes in first, so switching to English has to remove an installed translator
        // rather than just install none.
        QVERIFY(translation.setLanguage(QStringLiteral("fr")));
        QVERIFY(translation.setLanguage(language));
        QCOMPARE(translation.installedLanguage(), QString());
        QCOMPARE(trayText(), QString("Settings"));
        // Going to English is not a failure, so nothing may be logged.
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void secondLanguage()
    {
        Translation translation(&m_owner);
        QVERIFY(translation.setLanguage(QStringLiteral("fr")));
        QCOMPARE(translation.installedLanguage(), QString("fr"));
        // Both checks use the embedded French file, each in a different context.
        QCOMPARE(trayText(), QString::fromUtf8("Paramètres"));
        QCOMPARE(QCoreApplication::translate("ConnectionState", "Connecting..."),
                 QString::fromUtf8("Connexion..."));
    }

    // Every language of the settings' table has its source; one that has no
    // translated text yet compiles to nothing to install: English stays.
    void languagesWithoutTranslatedTexts()
    {
        const QStringList codes = Settings::languageCodes();
        // The settings table must list 12 codes, and each code needs its source file under
        // src/translations; VPN_SOURCE_DIR comes from the build.
        QCOMPARE(codes.size(), 12);
        for (const QString &code : codes)
            QVERIFY2(
                QFile::exists(QStringLiteral(VPN_SOURCE_DIR "/src/translations/vpnclient_%1.ts").arg(code)),
                qPrintable(code));
        LogCapture log;
        Translation translation(&m_owner);
        // The "id" language installs nothing, so setLanguage returns false and logs the failure.
        QVERIFY(!translation.setLanguage(QStringLiteral("id")));
        QCOMPARE(trayText(), QString("Settings"));
        QVERIFY(log.contains("Application: Can't install translator for language: 'id'"));
    }

    void unusableFileStaysInEnglish_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // No file is written at all for this row.
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("not a translation") << QByteArray("<?xml version=\"1.0\"?><TS/>") << true;
        // The magic number of a compiled translation, then nothing that holds.
        QTest::newRow("damaged after the magic number")
            << QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd") + QByteArray("\x42\xff\xff\xff\x7f", 5)
            << true;
    }

    void unusableFileStaysInEnglish()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QTemporaryDir dir;
        if (present) {
            QFile file(dir.filePath("vpnclient_fr.qm"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes at the end of the block, so the content is on disk before
            // Translation reads it.
            file.write(content);
        }
        LogCapture log;
        // With a folder as second argument, the test expects vpnclient_fr.qm to be looked up in
        // that folder.
        Translation translation(&m_owner, dir.path());
        QVERIFY(!translation.setLanguage(QStringLiteral("fr")));
        // After the failure, no language counts as installed.
        QCOMPARE(translation.installedLanguage(), QString());
        QCOMPARE(trayText(), QString("Settings"));
        QVERIFY2(log.contains("Application: Can't install translator for language: 'fr'"),
                 qPrintable(log.lines().join('\n')));
    }

    // A failed language also removes the one installed before.
    void failedChangeLeavesEnglish()
    {
        LogCapture log;
        Translation translation(&m_owner);
        QVERIFY(translation.setLanguage(QStringLiteral("fr")));
        QVERIFY(!translation.setLanguage(QStringLiteral("de")));
        QCOMPARE(trayText(), QString("Settings"));
        QVERIFY(log.contains("Application: Can't install translator for language: 'de'"));
    }

    void removedWithItsOwner()
    {
        {
            QObject owner;
            // The translation is a child of owner and is deleted with it; once it is gone, its
            // texts are no longer installed.
            auto *translation = new Translation(&owner);
            QVERIFY(translation->setLanguage(QStringLiteral("fr")));
            QCOMPARE(trayText(), QString::fromUtf8("Paramètres"));
        }
        QCOMPARE(trayText(), QString("Settings"));
    }

private:
    QObject m_owner;
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "test_translation.moc"
