/*
 * Caches the size hints of a view's delegate while standing in for it. The constructor installs
 * itself as the view's delegate, and the destructor puts the saved one back. paint is passed
 * straight through. sizeHint asks plainCell whether a cell depends only on its column, text and
 * icon, numbers its options with optionsNumber, and looks the resulting Cell up in sizes_, asking
 * the saved delegate only on a miss. Cached sizes stay for the object's life.
 */
#include "size_hint_cache.h"

#include <QAbstractItemView>
#include <QIcon>

SizeHintCache::SizeHintCache(QAbstractItemView* view)
    : view_(view), delegate_(view->itemDelegate()) {
    view_->setItemDelegate(this);
}

SizeHintCache::~SizeHintCache() {
    view_->setItemDelegate(delegate_);
}

void SizeHintCache::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // delegate_ is a QPointer, so once the saved delegate is destroyed it reads null, and painting
    // and sizing do nothing.
    if (delegate_)
        delegate_->paint(painter, option, index);
}

QSize SizeHintCache::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!delegate_)
        return QSize();
    std::optional<Cell> cell = plainCell(index);
    if (!cell)
        return delegate_->sizeHint(option, index);
    // The options are part of the key, so one text under two fonts or rects gets two entries.
    cell->options = optionsNumber(option);
    auto it = sizes_.constFind(*cell);
    if (it == sizes_.constEnd())
        it = sizes_.insert(*cell, delegate_->sizeHint(option, index));
    return *it;
}

std::optional<SizeHintCache::Cell> SizeHintCache::plainCell(const QModelIndex& index) {
    // If any of these roles is set, the size depends on more than text and icon.
    for (int role : {Qt::FontRole, Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::BackgroundRole,
                     Qt::CheckStateRole, Qt::SizeHintRole})
        if (index.data(role).isValid())
            return std::nullopt;
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.isValid() && decoration.userType() != QMetaType::QIcon)
        return std::nullopt;
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.isValid() && display.userType() != QMetaType::QString)
        return std::nullopt;
    Cell cell;
    cell.column = index.column();
    // Example: no display data gives 0, a null QString gives 1 and "REG_SZ" gives 2. Kinds 0 and 1
    // both have an empty text, so the kind keeps them apart.
    cell.textKind = !display.isValid() ? 0 : display.isNull() ? 1 : 2;
    cell.text = display.toString();
    // Icons are told apart by cache key; a cell with no decoration keeps -1.
    if (decoration.isValid())
        cell.icon = decoration.value<QIcon>().cacheKey();
    return cell;
}

namespace {

bool sameOptions(const QStyleOptionViewItem& one, const QStyleOptionViewItem& other) {
    return one.rect == other.rect && one.font == other.font && one.direction == other.direction &&
           one.state == other.state && one.features == other.features &&
           one.decorationSize == other.decorationSize &&
           one.decorationPosition == other.decorationPosition &&
           one.decorationAlignment == other.decorationAlignment &&
           one.displayAlignment == other.displayAlignment &&
           one.textElideMode == other.textElideMode &&
           one.viewItemPosition == other.viewItemPosition &&
           one.showDecorationSelected == other.showDecorationSelected && one.widget == other.widget;
}

} // namespace

int SizeHintCache::optionsNumber(const QStyleOptionViewItem& option) const {
    // A linear search: the first options seen get 0, the next that differ in any compared field
    // get 1, and so on; the list only grows.
    for (size_t i = 0; i < options_.size(); ++i)
        if (sameOptions(options_[i], option))
            return static_cast<int>(i);
    options_.push_back(option);
    return static_cast<int>(options_.size() - 1);
}
