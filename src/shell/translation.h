#pragma once

#include <QObject>
#include <QString>

class QTranslator;

// The installed translation of the interface. Translations are the files
// "vpnclient_<code>" of a folder (":/src/translations" in the client); the
// source texts are English, so "en" and an empty code install none.
class Translation : public QObject
{
    Q_OBJECT

public:
    // Messages are written in the name of the owner (the application).
    explicit Translation(QObject *owner, const QString &directory = QStringLiteral(":/src/translations"));
    ~Translation() override;

    // Removes the installed translation and installs the one of the
    // language. False when its file is missing or damaged: the warning is
    // logged and the interface stays in English.
    bool setLanguage(const QString &language);
    // The code of the installed translation; empty while none is installed.
    QString installedLanguage() const { return m_installedLanguage; }

private:
    void remove();

    QString m_directory;
    QString m_ownerName;
    QTranslator *m_translator = nullptr;
    QString m_installedLanguage;
};
