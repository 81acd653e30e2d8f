// A row of widgets that goes on in a further line wherever the width does not hold the rest at
// their least widths, so that a narrow page neither cuts a widget short nor makes the window
// grow. Each line shares its spare width among its widgets, each up to its preferred width.
#ifndef ICINFO_GUI_WRAPPING_ROW_LAYOUT_H
#define ICINFO_GUI_WRAPPING_ROW_LAYOUT_H

#include <QLayout>
#include <QList>

class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout() = default;
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return items_.size(); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as the widest widget at its least width: then each widget has a line of its own.
    QSize minimumSize() const override;
    // Every widget at its preferred width in one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the widgets take in the rectangle's width; they are placed there when place is
    // set.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

#endif
