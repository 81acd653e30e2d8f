/*
 * Lays widgets out in lines that wrap at the available width. One routine, arrange, both measures
 * and places: heightForWidth calls it only to measure, and setGeometry calls it to place. The
 * layout owns its items and deletes the ones it still holds when it is destroyed; takeAt hands an
 * item back to the caller.
 */
#include "wrapping_row_layout.h"

#include <algorithm>

WrappingRowLayout::~WrappingRowLayout() {
    qDeleteAll(items_);
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    // An index out of range gives null instead of failing.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrappingRowLayout::heightForWidth(int width) const {
    // A zero-height rectangle is enough, because arrange reads only its width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRowLayout::minimumSize() const {
    QSize least;
    for (const QLayoutItem* item : items_)
        least = least.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        // Spacing goes only between widgets, never before the first one.
        width += item->sizeHint().width() + (width > 0 ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool place) const {
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int gap = spacing();
    int top = area.top();
    for (int first = 0; first < items_.size();) {
        // A line holds at least one widget, and every further one that fits at its least width.
        int lineWidth = items_.at(first)->minimumSize().width();
        int end = first + 1;
        for (; end < items_.size(); ++end) {
            const int more = gap + items_.at(end)->minimumSize().width();
            // Example: area 200, gap 6, least widths 80, 80 and 80. Then 80+86=166 fits, but
            // 166+86=252 does not, so the line holds two widgets.
            if (lineWidth + more > area.width())
                break;
            lineWidth += more;
        }
        int height = 0;
        for (int i = first; i < end; ++i)
            height = std::max(height, items_.at(i)->sizeHint().height());
        // The spare width is split evenly. In the example, 200-166=34 over two widgets gives 17
        // each, and each widget takes no more than it needs to reach its preferred width.
        const int spare = std::max(0, area.width() - lineWidth) / (end - first);
        for (int left = area.left(), i = first; place && i < end; ++i) {
            QLayoutItem* item = items_.at(i);
            const int least = item->minimumSize().width();
            const int width =
                least + std::min(spare, std::max(0, item->sizeHint().width() - least));
            item->setGeometry(QRect(left, top, width, height));
            left += width + gap;
        }
        // No gap follows the last line, so the height ends at that line's bottom.
        top += height + (end < items_.size() ? gap : 0);
        first = end;
    }
    // The margins are added back, so the result is the height of the whole rectangle.
    return top - area.top() + margins.top() + margins.bottom();
}
