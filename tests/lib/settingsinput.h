#pragma once

// A person's input to the settings window: the mouse on an item (scrolled
// into view first when it sits on the scrolling General page) and the keys
// into a text field.

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace SettingsInput {

// Scrolls the General page, when the item is on it, so the item is in view.
inline void reveal(QQuickItem *target)
{
    QQuickItem *page = target->window()->findChild<QQuickItem *>(QStringLiteral("generalPage"));
    if (!page || !page->isVisible() || !page->isAncestorOf(target))
        return;
    auto *content = qvariant_cast<QQuickItem *>(page->property("contentItem"));
    const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
    const qreal maximum = page->property("contentHeight").toReal() - page->height();
    page->setProperty("contentY", qBound(0.0, y - 40, qMax(0.0, maximum)));
    QTest::qWait(50);
}

inline void click(QQuickItem *target)
{
    QVERIFY(target);
    reveal(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTest::qWait(20);
}

// Replaces the text of one of the window's input fields (an item with a
// `field` property) key by key.
inline void type(QQuickItem *inputField, const QString &text)
{
    QVERIFY(inputField);
    auto *field = qvariant_cast<QQuickItem *>(inputField->property("field"));
    QVERIFY(field);
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QMetaObject::invokeMethod(field, "selectAll");
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    const QByteArray keys = text.toLatin1();
    for (const char key : keys)
        QTest::keyClick(field->window(), key);
    QCOMPARE(field->property("text").toString(), text);
}

} // namespace SettingsInput
