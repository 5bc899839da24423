// What a painter drew, kept in memory: paths, polygons, rectangles, images
// and text runs, each after the state it was drawn in (pen, brush, font,
// transform, clip, hints). Played straight onto another painter, it draws
// what the recording painter was asked to draw, with no serialising and no
// parsing; a QPicture of it is made only when one is asked for (a stream
// written, a test's look at the bytes).
#pragma once

#include <QPaintDevice>
#include <QPicture>

#include <memory>
#include <vector>

class QPainter;

class TDrawingList {
 public:
  struct TOp;
  TDrawingList();
  ~TDrawingList();
  TDrawingList(const TDrawingList&) = delete;
  TDrawingList& operator=(const TDrawingList&) = delete;

  bool Empty() const;
  size_t Size() const;
  // Onto Painter in its current transform and clip; the painter's state is
  // as it was afterwards.
  void Play(QPainter& Painter) const;
  // The same drawing recorded as a picture.
  QPicture ToPicture() const;

 private:
  friend class TDrawingListDevice;
  friend class TDrawingListEngine;
  std::vector<TOp> FOps;
};

// The surface a painter records a drawing list on. It measures as a picture
// does (the default resolution, no size of its own).
class TDrawingListDevice : public QPaintDevice {
 public:
  TDrawingListDevice();
  ~TDrawingListDevice() override;
  QPaintEngine* paintEngine() const override;
  int devType() const override;
  // The drawing so far; the device starts a new one.
  std::shared_ptr<const TDrawingList> Take();

 protected:
  int metric(PaintDeviceMetric Metric) const override;

 private:
  std::unique_ptr<class TDrawingListEngine> FEngine;
};
