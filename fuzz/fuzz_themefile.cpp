#include "fuzzapp.h"
#include "theme.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QString>
#include <QTemporaryDir>

// A branding or theme file (INI) as the theme reads it: whatever it holds,
// it is loaded or refused, every property the interface reads has a value, and image values become
// URLs QML can load from the right place (a resource or a file).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/fuzz-theme-XXXXXX"));
    const QString path = folder.path() + QStringLiteral("/branding.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzzBytes(data, size));
    }

    // A file is taken whole or refused with a reason, and a refused one changes nothing.
    static const Theme untouched;
    Theme theme;
    const bool loaded = theme.load(QStringLiteral("file://") + path);
    FUZZ_EXPECT(loaded == theme.lastError().isEmpty());
    const QMetaObject *meta = theme.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&theme);
        FUZZ_EXPECT(value.isValid());
        FUZZ_EXPECT(loaded || value == meta->property(i).read(&untouched));
    }
    for (const QString &image : {theme.generalLogoFileName(), theme.generalBackgroundImage()}) {
        const QString url = theme.updateResourceProperty(image);
        FUZZ_EXPECT(url.isEmpty() || url.startsWith(QLatin1String("qrc:"))
                    || url.startsWith(Theme::m_fileUrl));
    }
    return 0;
}
