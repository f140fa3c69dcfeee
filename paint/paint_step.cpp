/*
 * Converts paint steps to and from their array form and keeps the step list of a session. data()
 * writes eleven elements in the order of Index, and the list constructor reads them back by the
 * same indices, tolerating short or unreadable arrays. Points travel as "{x, y}" text with 17
 * significant digits. PaintSession holds a shared list: it can adopt another owner's list or empty
 * the current one in place.
 */
#include "paint/paint_step.h"

#include <QRegularExpression>

PaintStep::PaintStep(PaintColor color, QPointF start, QPointF end, float pointSize, float hardness,
                         bool eraser, float alpha, float brushPixelStep)
    : color_(color),
      start_(start),
      end_(end),
      eraser_(eraser),
      pointSize_(pointSize),
      hardness_(hardness),
      alpha_(alpha),
      brushPixelStep_(brushPixelStep) {}

namespace {

// Array indices of the stored form.
enum Index {
    // Must follow the order in which data() streams the fields, or stored arrays read back into
    // the wrong fields.
    kStart, kEnd, kRed, kGreen, kBlue, kAlpha, kPointSize, kHardness, kEraser, kAlphaParameter, kPixelStep,
    kCount
};

float floatAt(const QVariantList& data, int index)
{
    // An index past the end gives 0, and so does a value that QVariant cannot turn into a number.
    return index < data.size() ? data.at(index).toFloat() : 0.0f;
}

}  // namespace

PaintStep::PaintStep(const QVariantList& data)
{
    // Both positions need index kEnd to exist, so a one-element array leaves start and end at (0,
    // 0).
    if (data.size() > kEnd) {
        start_ = pointFromString(data.at(kStart).toString());
        end_ = pointFromString(data.at(kEnd).toString());
    }
    color_ = {floatAt(data, kRed), floatAt(data, kGreen), floatAt(data, kBlue), floatAt(data, kAlpha)};
    pointSize_ = floatAt(data, kPointSize);
    hardness_ = floatAt(data, kHardness);
    // A missing eraser element reads as false, so the step paints.
    eraser_ = kEraser < data.size() && data.at(kEraser).toBool();
    alpha_ = floatAt(data, kAlphaParameter);
    brushPixelStep_ = floatAt(data, kPixelStep);
}

QVariantList PaintStep::data() const
{
    QVariantList data;
    data.reserve(kCount);
    data << stringFromPoint(start_) << stringFromPoint(end_) << color_.red << color_.green << color_.blue
         << color_.alpha << pointSize_ << hardness_ << eraser_ << alpha_ << brushPixelStep_;
    return data;
}

bool PaintStep::operator==(const PaintStep& other) const
{
    return color_ == other.color_ && start_.x() == other.start_.x() && start_.y() == other.start_.y() &&
           end_.x() == other.end_.x() && end_.y() == other.end_.y() && eraser_ == other.eraser_ &&
           pointSize_ == other.pointSize_ && hardness_ == other.hardness_ && alpha_ == other.alpha_ &&
           brushPixelStep_ == other.brushPixelStep_;
}

QString stringFromPoint(QPointF point)
{
    // With 17 significant digits, the double 0.1 prints as "0.10000000000000001", which reads back
    // to the same double.
    return QStringLiteral("{%1, %2}").arg(point.x(), 0, 'g', 17).arg(point.y(), 0, 'g', 17);
}

QPointF pointFromString(const QString& text)
{
    static const QRegularExpression pair(QStringLiteral(R"(^\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pair.match(text);
    if (!match.hasMatch())
        return {};
    bool xOk = false;
    bool yOk = false;
    const double x = match.captured(1).toDouble(&xOk);
    const double y = match.captured(2).toDouble(&yOk);
    return xOk && yOk ? QPointF(x, y) : QPointF();
}

PaintSession::PaintSession() : steps_(std::make_shared<PaintStepList>()) {}

PaintSession::PaintSession(const QVariantList& dataArray) : PaintSession()
{
    setDataArray(dataArray);
}

void PaintSession::addStep(const PaintStep& step)
{
    steps_->push_back(step);
}

void PaintSession::clear()
{
    steps_->clear();
}

void PaintSession::setSteps(SharedPaintSteps steps)
{
    // The given pointer itself is kept, so later addStep() calls also reach every other holder of
    // that list.
    steps_ = steps ? std::move(steps) : std::make_shared<PaintStepList>();
}

QVariantList PaintSession::dataArray() const
{
    QVariantList array;
    array.reserve(static_cast<qsizetype>(steps_->size()));
    for (const PaintStep& step : *steps_)
        array.append(QVariant(step.data()));
    return array;
}

void PaintSession::setDataArray(const QVariantList& dataArray)
{
    steps_->clear();
    for (const QVariant& element : dataArray)
        steps_->push_back(PaintStep(element.toList()));
}
