// The numbered components of an analyser result: the data value (field 4) of a stored R line cut
// at every "^", empty pieces included, numbered from 1. The position mapping names them.
#pragma once
#include "core/KeyedList.h"

#include <QStringView>
#include <QVarLengthArray>

#include <memory>

class CASTMResultDetails;

class CASTMResultDetail {
public:
    QString HemoraDetail, POSNR;

    // The component's text. A filled component keeps its place in the line's value (shared, never
    // copied while filling) and makes its text when read; the screens read only the named ones.
    QString Result() const { return length_ > 0 ? value_.mid(offset_, length_) : result_; }
    void setResult(const QString& result)
    {
        result_ = result;
        value_ = QString();
        offset_ = length_ = 0;
    }

    // Appends the components of the R line sResult to ResultCollection, numbered "1", "2", ... even
    // when the list already holds items; a line without field 4 gives one empty component.
    // A line held as text is shared by its components rather than copied.
    void FillResultDetail(QStringView sResult, CASTMResultDetails& ResultCollection) const;
    void FillResultDetail(const QString& sResult, CASTMResultDetails& ResultCollection) const;
    // The same for field 4 already cut from its line (null where the line has none), so a reader
    // that has cut the line does not cut it again. The value is copied: the list outlives the line.
    void FillResultDetailOfValue(QStringView sValue, CASTMResultDetails& ResultCollection) const;
    // The same where sValue lies in sOwner (the message or line the reader holds): the components
    // share sOwner instead of copying their value; a value elsewhere is copied.
    void FillResultDetailOfValue(const QString& sOwner, QStringView sValue, CASTMResultDetails& ResultCollection) const;

private:
    friend class CASTMResultDetails;
    QString result_;  // an empty component's text, or one set by hand
    QString value_;   // the line's field 4, shared by all its components
    qsizetype offset_ = 0, length_ = 0;
};

// The collection of components. The components of the line filled last are kept as places in one
// copy of its field 4 until a reader asks for an item: counting them makes no object. The first
// item asked for, an iteration, a change or a copy makes them all at once, so every reader (and a
// copy, and a second list the mapping fills) holds the very same shared objects as before.
class CASTMResultDetails {
public:
    using Ptr = std::shared_ptr<CASTMResultDetail>;

    CASTMResultDetails() = default;
    CASTMResultDetails(const CASTMResultDetails& other) : list_((other.settle(), other.list_)) {}
    CASTMResultDetails& operator=(const CASTMResultDetails& other)
    {
        if (this != &other) {
            other.settle();
            list_ = other.list_;
            dropPending();
        }
        return *this;
    }
    CASTMResultDetails(CASTMResultDetails&& other) noexcept
        : list_(std::move(other.list_)), value_(std::move(other.value_)), pieces_(std::move(other.pieces_)), pending_(other.pending_)
    {
        other.dropPending();
    }
    CASTMResultDetails& operator=(CASTMResultDetails&& other) noexcept
    {
        if (this != &other) {
            list_ = std::move(other.list_);
            value_ = std::move(other.value_);
            pieces_ = std::move(other.pieces_);
            pending_ = other.pending_;
            other.dropPending();
        }
        return *this;
    }

    Ptr Add(Ptr record, const QString& sKey = QString())
    {
        settle();
        return list_.add(record, sKey);
    }
    Ptr Add(const CASTMResultDetail& record, const QString& sKey = QString())
    {
        settle();
        return list_.add(std::make_shared<CASTMResultDetail>(record), sKey);
    }
    Ptr Item(int position) const
    {
        settle();
        return list_.item(position);
    }
    Ptr Item(const QString& key) const
    {
        settle();
        return list_.item(key);
    }
    int Count() const { return list_.count() + (pending_ ? static_cast<int>(pieces_.size()) : 0); }
    void Remove(int position)
    {
        settle();
        list_.remove(position);
    }
    void Remove(const QString& key)
    {
        settle();
        list_.remove(key);
    }
    void RemoveAll()
    {
        dropPending();
        list_.clear();
    }
    void Reserve(int n) { list_.reserve(n); }
    auto begin() const
    {
        settle();
        return list_.begin();
    }
    auto end() const
    {
        settle();
        return list_.end();
    }

private:
    friend class CASTMResultDetail;
    // One component: its place in the value; an empty one carries its own text (null or empty).
    struct Piece {
        qsizetype offset, length;
        bool null;
    };
    // The pending components made into objects, appended to the list.
    void settle() const;
    // The pending places of field's components, base the place of field in value_.
    void place(QStringView field, qsizetype base) const;
    void dropPending() const
    {
        pending_ = false;
        value_ = QString();
        pieces_.clear();
    }

    mutable hemora::KeyedList<CASTMResultDetail> list_;
    // The pending line: its field 4 and its components' places in it (members of their own, not an
    // optional: an empty collection is made for every line and must not clear the inline places).
    mutable QString value_;
    mutable QVarLengthArray<Piece, 16> pieces_;
    mutable bool pending_ = false;
};
