/*
 * Keeps at most one translator installed in the application. setLanguage() first removes the
 * current translator, then loads and installs the requested file; remove() uninstalls and frees
 * it, and the destructor calls it too.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTranslator>

Translation::Translation(QObject *owner, const QString &directory)
    : QObject(owner), m_directory(directory), m_ownerName(owner ? owner->objectName() : QString())
{
    setObjectName(QStringLiteral("Translation"));
}

Translation::~Translation()
{
    remove();
}

bool Translation::setLanguage(const QString &language)
{
    // Removal comes first, so a failed load leaves no translation at all rather than the previous
    // language.
    remove();
    if (language.isEmpty() || language == QLatin1String("en"))
        return true;
    auto *translator = new QTranslator(this);
    // QTranslator refuses a file that is not a compiled translation.
    if (!translator->load(QStringLiteral("vpnclient_%1").arg(language), m_directory)
        || !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote() << m_ownerName
                + QStringLiteral(": Can't install translator for language: '%1'").arg(language);
        delete translator;
        return false;
    }
    m_translator = translator;
    m_installedLanguage = language;
    return true;
}

void Translation::remove()
{
    if (!m_translator)
        return;
    QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
    m_translator = nullptr;
    m_installedLanguage.clear();
}
