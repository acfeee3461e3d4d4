// The theme editor's property list: roles, the section filter, edits handed
// to the theme, and the list operations the application refreshes it with.
#include "theme.h"
#include "themelistmodel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QUrl>
#include <QtTest>

namespace {
// The helper takes the type before the tool tip so the tool tip can default to empty, while the
// ThemeProperty constructor takes them the other way round. updateToolTipIfNeeded is applied to
// every sample property.
ThemeProperty themeProperty(const QString &id, const QVariant &data, int section,
                            ThemeProperty::DataType type, const QString &toolTip = QString())
{
    ThemeProperty result(id, data, section, toolTip, type);
    result.updateToolTipIfNeeded();
    return result;
}

// A few properties as the theme hands them over, sorted by tool tip.
QList<ThemeProperty> sample()
{
    // Tests address these by row. Row 0 is a colour, 1 a float, 2 an image, 3 a bool and 4 a
    // colour with section -1 and no tool tip. Its bool data comes back from the model as the text
    // "true".
    return {themeProperty("generalButtonBackgroundColor", "#35cb73", ThemeProperty::Button,
                          ThemeProperty::Color, "Background color"),
            themeProperty("generalLabelOpacity", "0.5", ThemeProperty::Label, ThemeProperty::Float,
                          "Label 3, opacity"),
            themeProperty("generalLogoFileName", "qrc:/resources/icons/vpn.png", ThemeProperty::ImageSection,
                          ThemeProperty::Image, "Logo image (400x50)"),
            themeProperty("appPropertyDarkStyle", true, ThemeProperty::AppProperty, ThemeProperty::Bool,
                          "Use dark style"),
            themeProperty("connectionPageSettingsButtonIconColor", "", -1, ThemeProperty::Color)};
}

// Reads IdRole for every row in order, hidden rows included, so comparisons see the full list.
QStringList ids(const ThemeListModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row), ThemeListModel::IdRole).toString();
    return result;
}

// Keeps only the rows whose VisibleRole is true, in row order, so the result depends on the
// current section name.
QStringList visibleIds(const ThemeListModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), ThemeListModel::VisibleRole).toBool())
            result << model.data(model.index(row), ThemeListModel::IdRole).toString();
    }
    return result;
}
} // namespace

class TestThemeListModel : public QObject
{
    Q_OBJECT

private slots:
    // The tester stays attached for the whole slot and checks every index and signal the model
    // produces. Roles are pinned as numbers from Qt::UserRole (256) upward, so any renumbering of
    // the role enum fails here.
    void roles()
    {
        ThemeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.objectName(), QString("ThemeListModel"));
        const QHash<int, QByteArray> names = model.roleNames();
        const QHash<int, QByteArray> expected {{256, "Id"},
                                               {257, "ThemePropertyId"},
                                               {258, "ThemePropertyData"},
                                               {259, "ThemePropertyDataTypeString"},
                                               {260, "ThemePropertyToolTip"},
                                               {261, "Visible"}};
        QCOMPARE(names, expected);

        model.setThemeProperies(sample());
        // Row 3 belongs to the AppProperty section, so choosing "App property" is what makes its
        // Visible role (261) true.
        model.setCurrentSectionName("App property");
        const QModelIndex dark = model.index(3);
        QCOMPARE(model.data(dark, 256), QVariant("appPropertyDarkStyle"));
        QCOMPARE(model.data(dark, 257), QVariant("appPropertyDarkStyle"));
        QCOMPARE(model.data(dark, 258), QVariant("true"));
        QCOMPARE(model.data(dark, 259), QVariant("Bool"));
        QCOMPARE(model.data(dark, 260), QVariant("Use dark style"));
        QCOMPARE(model.data(dark, 261), QVariant(true));
        QCOMPARE(model.data(model.index(1), 259), QVariant("Float"));
        QCOMPARE(model.data(model.index(2), 259), QVariant("Image"));
        // A property without a tool tip shows its id.
        QCOMPARE(model.data(model.index(4), 260), QVariant("connectionPageSettingsButtonIconColor"));
        // Role 262 is one past the last role and DisplayRole is not served. Row 5 is past the five
        // sample rows, and a default index is invalid; all four give an invalid QVariant.
        QVERIFY(!model.data(dark, 262).isValid());
        QVERIFY(!model.data(dark, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(5), 256).isValid());
        QVERIFY(!model.data(QModelIndex(), 256).isValid());
    }

    // The flag is true while there are rows: the sense the list views read.
    void isEmptyFollowsTheRows()
    {
        ThemeListModel model;
        // A fresh model without rows reports false, which is the inverted sense the views rely on.
        QVERIFY(!model.isEmpty());
        QSignalSpy spy(&model, &ThemeListModel::isEmptyChanged);
        model.setThemeProperies(sample());
        QVERIFY(model.isEmpty());
        QCOMPARE(model.property("isEmpty").toBool(), true);
        // Going from no rows to five emits exactly once, carrying the new value.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().first().toBool(), true);

        // setThemePropertiesList with an empty list clears the rows and flips the flag back.
        // takeFirst above already emptied the spy, so a count of 1 is this second emission alone.
        model.setThemePropertiesList({});
        QVERIFY(!model.isEmpty());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().first().toBool(), false);
        QCOMPARE(model.rowCount(), 0);
    }

    // Filling again replaces every row; it never appends.
    void settingPropertiesReplacesTheRows()
    {
        ThemeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThemeProperies(sample());
        // mid(0, 2) keeps rows 0 and 1; if rows were appended, the earlier five would still be
        // there.
        model.setThemeProperies(sample().mid(0, 2));
        QCOMPARE(ids(model), (QStringList {"generalButtonBackgroundColor", "generalLabelOpacity"}));
        // setThemePropertiesList replaces in the same way; mid(3) is rows 3 and 4.
        model.setThemePropertiesList(sample().mid(3));
        QCOMPARE(ids(model), (QStringList {"appPropertyDarkStyle", "connectionPageSettingsButtonIconColor"}));
    }

    // The real theme's "Label" section: only its eight properties are visible,
    // and the names are matched exactly.
    void sectionSelectsTheVisibleRows_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("Label") << "Label"
                               << QStringList {
                                      "generalDefaultLabelColor",       "generalBrightLabelColor",
                                      "settingsPageDefaultLabelColor1", "generalLabelOpacity",
                                      "generalGreyLabelColor",          "generalGreyLabelOpacity",
                                      "settingsPageDefaultLabelColor2", "generalSmallGreyLabelOpacity"};
        QTest::newRow("Image") << "Image" << QStringList {"generalBackgroundImage", "generalLogoFileName"};
        QTest::newRow("App property")
            << "App property" << QStringList {"settingsPageShowLogs", "appPropertyDarkStyle"};
        // Lower-case "label" matches no section, so no row is visible.
        QTest::newRow("wrong case") << "label" << QStringList();
        // An empty name hides every row.
        QTest::newRow("none") << "" << QStringList();
    }

    void sectionSelectsTheVisibleRows()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, visible);
        Theme theme;
        ThemeListModel model;
        model.setThemeProperies(theme.themeProperties());
        // The real theme hands over 52 properties, so the full list spans rows 0 to 51.
        QCOMPARE(model.rowCount(), 52);
        // Every data row's name differs from "Switch", including the empty one. This makes each
        // change a real change, so exactly one name signal is expected.
        model.setCurrentSectionName("Switch");

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy nameChanged(&model, &ThemeListModel::currentSectionNameChanged);
        model.setCurrentSectionName(section);
        QCOMPARE(model.currentSectionName(), section);
        QCOMPARE(nameChanged.count(), 1);
        QCOMPARE(nameChanged.first().first().toString(), section);
        // Every row is reported, so hidden rows learn they are hidden.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 51);

        // Both lists are sorted because the model keeps the theme's order, not the order the data
        // rows are written in.
        QStringList shown = visibleIds(model);
        shown.sort();
        visible.sort();
        QCOMPARE(shown, visible);
    }

    // What QML hands over becomes the text a theme file holds.
    void editingStoresAndAnnounces_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        // Colour text is stored exactly as given.
        QTest::newRow("colour text") << "generalButtonBackgroundColor" << QVariant("#102030") << "#102030"
                                     << 0;
        // A QColor is stored as lower-case #rrggbb text: (255, 0, 0) gives "#ff0000".
        QTest::newRow("chosen colour")
            << "generalButtonBackgroundColor" << QVariant(QColor(255, 0, 0)) << "#ff0000" << 0;
        // With alpha below 255 the alpha comes first: 128 is 0x80, giving "#80ff0000".
        QTest::newRow("chosen colour with alpha")
            << "generalButtonBackgroundColor" << QVariant(QColor(255, 0, 0, 128)) << "#80ff0000" << 0;
        // The double 60 / 100.0 is stored as the text "0.6".
        QTest::newRow("opacity from the number box")
            << "generalLabelOpacity" << QVariant(60 / 100.0) << "0.6" << 1;
        // A local-file URL is stored as its URL text with the space left as is.
        QTest::newRow("picked file") << "generalLogoFileName"
                                     << QVariant(QUrl::fromLocalFile("/tmp/my logo.png"))
                                     << "file:///tmp/my logo.png" << 2;
        // A bool false is stored as the text "false". The row column is the property's index in
        // sample().
        QTest::newRow("switch") << "appPropertyDarkStyle" << QVariant(false) << "false" << 3;
    }

    void editingStoresAndAnnounces()
    {
        QFETCH(QString, id);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        QFETCH(int, row);
        ThemeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThemeProperies(sample());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy announced(&model, &ThemeListModel::themePropertyChanged);

        model.updateCurrentThemeProperty(id, value);
        // After the edit, the data role returns the stored text, not the QVariant that was passed
        // in.
        QCOMPARE(model.data(model.index(row), ThemeListModel::ThemePropertyDataRole).toString(), stored);
        // Exactly one dataChanged is emitted, and it spans only the edited row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), row);
        // The row keeps what the editor shows it with.
        QCOMPARE(model.data(model.index(row), ThemeListModel::ThemePropertyDataTypeStringRole).toString(),
                 sample().at(row).dataTypeString());

        // One announcement is expected. The test expects it to carry the id and stored text, with
        // no sections and a tool tip equal to the id.
        QCOMPARE(announced.count(), 1);
        const ThemeProperty sent = announced.first().first().value<ThemeProperty>();
        QCOMPARE(sent.id(), id);
        QCOMPARE(sent.data().toString(), stored);
        QVERIFY(!sent.hasSections());
        QCOMPARE(sent.toolTip(), id);
        QCOMPARE(sent.dataType(), ThemeProperty::Color);

        // The same value again changes nothing.
        model.updateCurrentThemeProperty(id, value);
        // Repeating the same value finds nothing to change, so neither counter moves past 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(announced.count(), 1);
    }

    void editingNothingEmitsNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariant>("value");
        // These cases compare equal to the stored data only after conversion: QColor("#35cb73")
        // turns into "#35cb73", 50 / 100.0 into "0.5", and true matches row 3's bool.
        QTest::newRow("equal text") << "generalButtonBackgroundColor" << QVariant("#35cb73");
        QTest::newRow("equal colour") << "generalButtonBackgroundColor" << QVariant(QColor("#35cb73"));
        QTest::newRow("equal opacity") << "generalLabelOpacity" << QVariant(50 / 100.0);
        QTest::newRow("equal switch") << "appPropertyDarkStyle" << QVariant(true);
        // An id that no row holds is ignored without any signal.
        QTest::newRow("unknown id") << "noSuchProperty" << QVariant("#ffffff");
    }

    void editingNothingEmitsNothing()
    {
        QFETCH(QString, id);
        QFETCH(QVariant, value);
        ThemeListModel model;
        model.setThemeProperies(sample());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy announced(&model, &ThemeListModel::themePropertyChanged);
        model.updateCurrentThemeProperty(id, value);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(announced.count(), 0);
        // The rows are compared against a new sample(), which relies on ThemeProperty equality; an
        // edit that slipped through would break it.
        QCOMPARE(model.themeProperties(), sample());
    }

    // Wired to the theme as the application wires it: an edit restyles at once.
    void editsReachTheTheme()
    {
        // The real theme is used so that property ids match its own properties.
        Theme theme;
        ThemeListModel model;
        model.setThemeProperies(theme.themeProperties());
        // Each announced property is passed straight to the theme's themePropertyChanged, so the
        // theme updates within the same call.
        connect(&model, &ThemeListModel::themePropertyChanged, &theme, &Theme::themePropertyChanged);

        // The theme announces its own opacity change exactly once, and it reports the stored text
        // "0.6".
        QSignalSpy opacity(&theme, &Theme::generalLabelOpacityChanged);
        model.updateCurrentThemeProperty("generalLabelOpacity", 60 / 100.0);
        QCOMPARE(theme.generalLabelOpacity(), QString("0.6"));
        QCOMPARE(opacity.count(), 1);

        // The switch starts at the style in use.
        QCOMPARE(model.data(model.index(model.themeProperties().indexOf(
                                theme.themePropertiesMap().value("appPropertyDarkStyle"))),
                            ThemeListModel::ThemePropertyDataRole),
                 QVariant("false"));
        // Switching the style on makes the theme hand out the white close icon; switching it off
        // brings back the black one.
        model.updateCurrentThemeProperty("appPropertyDarkStyle", true);
        QVERIFY(theme.darkStyle());
        QCOMPARE(theme.iconSource("close"), QString("qrc:/resources/icons/close_white.png"));
        model.updateCurrentThemeProperty("appPropertyDarkStyle", false);
        QVERIFY(!theme.darkStyle());
        QCOMPARE(theme.iconSource("close"), QString("qrc:/resources/icons/close_black.png"));

        // A colour with alpha 4 is stored as #aarrggbb: (1, 2, 3, 4) gives "#04010203".
        model.updateCurrentThemeProperty("generalBackgroundColor", QColor(1, 2, 3, 4));
        QCOMPARE(theme.generalBackgroundColor(), QString("#04010203"));
    }

    void refreshingAfterALoad_data()
    {
        QTest::addColumn<QList<ThemeProperty>>("fresh");
        QTest::addColumn<int>("changedSignals");
        QTest::addColumn<bool>("refused");

        QList<ThemeProperty> changedValue = sample();
        // Only row 1 differs, going from "0.5" to "0.8".
        changedValue[1].setData("0.8");
        QList<ThemeProperty> reordered = sample();
        // Rows 0 and 4 are swapped, so the count stays five but the order changes.
        std::swap(reordered[0], reordered[4]);
        QTest::newRow("same data") << sample() << 0 << false;
        QTest::newRow("one value changed") << changedValue << 1 << false;
        QTest::newRow("same count, other order") << reordered << 1 << false;
        // Any list whose length differs from the five rows already held is refused, whether
        // shorter, longer or empty.
        QTest::newRow("fewer") << sample().mid(1) << 0 << true;
        // The << operator appends to the temporary list, giving six properties.
        QTest::newRow("more") << (sample() << themeProperty("extra", "#fff", 0, ThemeProperty::Color)) << 0
                              << true;
        QTest::newRow("none") << QList<ThemeProperty>() << 0 << true;
    }

    void refreshingAfterALoad()
    {
        QFETCH(QList<ThemeProperty>, fresh);
        QFETCH(int, changedSignals);
        QFETCH(bool, refused);
        ThemeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThemeProperies(sample());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // The ignore is registered before the call that logs the message. An expected message that
        // never arrives fails the test.
        if (refused)
            QTest::ignoreMessage(QtCriticalMsg,
                                 "ThemeListModel: Cannot set theme properties, internal error");

        model.updateThemeProperies(fresh);
        QCOMPARE(changed.count(), changedSignals);
        if (changedSignals) {
            // When anything differs, the single dataChanged spans rows 0 to 4, the whole list,
            // even if only one row changed.
            QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
            QCOMPARE(changed.first().at(1).toModelIndex().row(), 4);
        }
        // A refused list leaves the old rows in place.
        QCOMPARE(model.themeProperties(), refused ? sample() : fresh);
        // Refreshing never inserts or removes rows; only data changes are reported.
        QCOMPARE(inserted.count() + removed.count(), 0);
    }

    void removingRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("remaining");
        // Ids are read from the shared model, so each row's expected remainder follows the real
        // row order.
        const QStringList all = ids(sampleModel());
        // Starting at row 1, two rows are removed (rows 1 and 2), leaving rows 0, 3 and 4.
        QTest::newRow("middle") << 1 << 2 << true << QStringList {all[0], all[3], all[4]};
        QTest::newRow("all") << 0 << 5 << true << QStringList();
        QTest::newRow("last") << 4 << 1 << true << QStringList(all.mid(0, 4));
        // A count of 0 succeeds but removes nothing.
        QTest::newRow("none") << 2 << 0 << true << all;
        // Row 3 plus 3 rows would reach row 5, past the last of five, so the call is refused.
        QTest::newRow("past the end") << 3 << 3 << false << all;
        QTest::newRow("negative row") << -1 << 1 << false << all;
        QTest::newRow("negative count") << 1 << -1 << false << all;
    }

    void removingRows()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, result);
        QFETCH(QStringList, remaining);
        ThemeListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setThemeProperies(sample());
        QSignalSpy aboutToBeRemoved(&model, &QAbstractItemModel::rowsAboutToBeRemoved);

        QCOMPARE(model.removeRows(row, count), result);
        QCOMPARE(ids(model), remaining);
        // rowsAboutToBeRemoved carries the parent, the first row and the last row. For row 1 and
        // count 2 that is 1 and 2. A zero count or a refused call emits nothing.
        if (result && count > 0) {
            QCOMPARE(aboutToBeRemoved.count(), 1);
            QCOMPARE(aboutToBeRemoved.first().at(1).toInt(), row);
            QCOMPARE(aboutToBeRemoved.first().at(2).toInt(), row + count - 1);
        } else {
            QCOMPARE(aboutToBeRemoved.count(), 0);
        }
    }

private:
    // A function-local static, built on first use and filled only while it has no rows, so
    // repeated _data calls do not refill it. The removal test works on its own model, so the
    // shared one stays at five rows.
    static ThemeListModel &sampleModel()
    {
        static ThemeListModel model;
        if (model.rowCount() == 0)
            model.setThemeProperies(sample());
        return model;
    }
};

// The slots run under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestThemeListModel)
#include "test_themelistmodel.moc"
