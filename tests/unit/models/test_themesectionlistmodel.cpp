// The theme editor's section list over the real theme's sections.
#include "theme.h"
#include "themesectionlistmodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class TestThemeSectionListModel : public QObject
{
    Q_OBJECT

private slots:
    // The section model follows the same inverted isEmpty sense as the property list: false before
    // filling, one emission, then true.
    void sectionsOfTheTheme()
    {
        Theme theme;
        ThemeSectionListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.objectName(), QString("ThemeSectionListModel"));
        QVERIFY(!model.isEmpty());
        QSignalSpy isEmpty(&model, &ThemeSectionListModel::isEmptyChanged);
        model.setThemeProperies(theme.themeSectionProperties());
        QCOMPARE(isEmpty.count(), 1);
        QVERIFY(model.property("isEmpty").toBool());

        // Only three roles, numbered from Qt::UserRole (256).
        const QHash<int, QByteArray> expectedRoles {
            {256, "Id"}, {257, "ThemeSectionId"}, {258, "ThemeSectionData"}};
        QCOMPARE(model.roleNames(), expectedRoles);
        // The real theme yields eleven sections, listed in this alphabetical order with "App
        // property" first.
        const QStringList expected {
            "App property",       "Button",      "General",        "Image",  "Label",
            "ListView",           "RadioButton", "SettingsButton", "Switch", "TabButton",
            "VpnConnectionButton"};
        QCOMPARE(model.rowCount(), expected.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            // All three roles return the section name; role 259 lies past the last role and is
            // invalid.
            QCOMPARE(model.data(index, 256).toString(), expected.at(row));
            QCOMPARE(model.data(index, 257).toString(), expected.at(row));
            QCOMPARE(model.data(index, 258).toString(), expected.at(row));
            QVERIFY(!model.data(index, 259).isValid());
        }
    }

    // A load gives the same sections: nothing to announce. Another number
    // of sections is refused and the list stays.
    void refreshing()
    {
        Theme theme;
        ThemeSectionListModel model;
        model.setThemeProperies(theme.themeSectionProperties());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Handing over the same sections again reports no change.
        model.updateThemeProperies(theme.themeSectionProperties());
        QCOMPARE(changed.count(), 0);

        QTest::ignoreMessage(QtCriticalMsg,
                             "ThemeSectionListModel: Cannot set theme properties, internal error");
        // mid(2) leaves nine sections. Because nine differs from the eleven held, the list is
        // refused and the eleven rows stay.
        model.updateThemeProperies(theme.themeSectionProperties().mid(2));
        QCOMPARE(model.rowCount(), 11);
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestThemeSectionListModel)
#include "test_themesectionlistmodel.moc"
