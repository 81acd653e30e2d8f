// Fitting the columns of a view of many rows to their contents. A cell's size hint follows
// from its data, so cells of equal data are measured once: a column of states or of type names
// holds a few texts over the rows that a fit measures.
#ifndef ICREDIT_SIZE_HINT_CACHE_H
#define ICREDIT_SIZE_HINT_CACHE_H

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyleOptionViewItem>

#include <optional>
#include <vector>

class QAbstractItemView;

// Stands in for a view's delegate while it lives and asks that delegate once for each distinct
// cell of a text and an icon under the same options. A cell with any other data that a delegate
// sizes by (font, alignment, colours, check state, a size of its own, another kind of
// decoration) is passed on every time.
class SizeHintCache : public QAbstractItemDelegate {
public:
    explicit SizeHintCache(QAbstractItemView* view);
    ~SizeHintCache() override;
    SizeHintCache(const SizeHintCache&) = delete;
    SizeHintCache& operator=(const SizeHintCache&) = delete;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A cell of a text (or none) and an icon (or none) in a column, under options.
    struct Cell {
        int options = 0;
        int column = 0;
        int textKind = 0; // 0 no text, 1 a null text, 2 a text
        QString text;
        qint64 icon = -1; // -1 no icon, else its cache key
        bool operator==(const Cell& other) const {
            return options == other.options && column == other.column &&
                   textKind == other.textKind && icon == other.icon && text == other.text;
        }
        friend uint qHash(const Cell& cell, uint seed) {
            return qHash(cell.text, seed) ^ qHash(cell.icon, seed) ^
                   uint((cell.options * 256 + cell.column) * 4 + cell.textKind);
        }
    };
    // The cell of index; none when its size may follow from more than its text and icon.
    static std::optional<Cell> plainCell(const QModelIndex& index);
    // The number of option's kind among those asked with so far.
    int optionsNumber(const QStyleOptionViewItem& option) const;

    QAbstractItemView* view_;
    QPointer<QAbstractItemDelegate> delegate_;
    mutable std::vector<QStyleOptionViewItem> options_;
    mutable QHash<Cell, QSize> sizes_;
};

#endif
