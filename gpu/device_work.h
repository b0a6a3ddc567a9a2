#pragma once
// The work a thread queues on the graphics device, counted while a meter is installed on the
// thread: the pixels its draws, copies, clears and dispatches may cover, and the bytes that
// the device's driver holds for it until it is carried out (what it uploads, and what it
// keeps of each primitive and of each part of the target a primitive covers).
//
// A driver queues commands without bound and carries them out later, on threads of its own:
// a script's loop of large draws ended within its time and left the device minutes of work
// and gigabytes of queued commands. A script's run installs a meter (script/), which hands
// the queue over to the device (handOver, wait) whenever enough waits, so that the device's
// time shows on the run's clock and the queue stays small. The device's own code asks the
// meter before it queues anything (admit); a draw of many primitives is queued in pieces,
// each admitted by itself (inPieces). Without a meter (every draw outside a script's run)
// nothing is counted and every draw is queued whole.
#include <algorithm>
#include <cstdint>

#include "system/xmath.h"

namespace Media {

class DeviceWork {
 public:
  // One piece of work before it is queued: the pixels it may cover (or invocations it
  // runs), the bytes it uploads, and the primitives it draws.
  struct Piece {
    uint64_t pixels = 0;
    uint64_t bytes = 0;
    uint64_t primitives = 0;
  };

  // The pixels that one piece of a draw covers at most: a draw of many primitives is cut
  // into pieces of about this many (one primitive may cover more).
  static constexpr uint64_t kPiecePixels = uint64_t{1} << 25;

  // What the driver keeps for a queued piece until the device has carried it out: the bytes
  // it uploads, a set-up record for each primitive, and a command for each tile of the
  // target that a primitive covers (a software rasteriser bins every primitive into the
  // tiles it touches).
  static uint64_t heldBytes(const Piece& piece);

  // What a run does with each piece of its work before it is queued.
  class Meter {
   public:
    virtual ~Meter() = default;
    // Whether the piece may be queued; the meter may hand the queue over and wait first.
    // A refused piece is not queued: the run is being stopped or is past its memory bound.
    virtual bool admit(const Piece& piece) = 0;
    // Whether the thread's work is to stop now (the run's time is up, or runs are being
    // stopped): work the host does itself between pieces asks it.
    virtual bool stopped() { return false; }
    // Hands the queue over and waits for all of it (or until the run is stopped): a large
    // texture was let go that the queued work may still use (released).
    virtual void settle() {}
  };

  // Installs `meter` on this thread while it lives; a scope inside another replaces the
  // outer one's meter until it ends.
  class Scope {
   public:
    explicit Scope(Meter* meter);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Meter* saved_;
  };

  // Whether a meter counts this thread's work: the sites that queue work work out what it
  // costs only then.
  static bool metered() noexcept;
  // Asks this thread's meter whether the piece may be queued; true without a meter.
  static bool admit(const Piece& piece);
  // Whether this thread's meter has its work stop now; false without a meter. Work that runs
  // long on the processor before anything reaches the device (a large figure's rasterising)
  // asks it between its parts and leaves the rest out, so that it ends with its run's time.
  static bool stopped();
  // Counts `bytes` that are uploaded now (textures, vertices, constants). An upload is never
  // refused: what the host made must reach the device whole.
  static void upload(uint64_t bytes);
  // A texture of `bytes` this thread made was deleted. The driver keeps its memory until the
  // work queued before that uses it is done (a software rasteriser holds the pictures of
  // the scenes it has yet to draw, several deep), beside the textures made after it, which
  // the run counts alone: a loop of filters of large pictures rose hundreds of megabytes
  // past the run's bound. For a texture of kSettleBytes or more, or once smaller ones let go
  // of kSettleBytesTogether since it last did, the meter settles the queue, so that the
  // memory goes back before the host makes more.
  static void released(uint64_t bytes) noexcept;
  // Before a script's run starts: the driver lets go of the large textures deleted on this
  // thread since the last run (a run's last picture, let go after it), which it may hold
  // until its context draws again, so that the run's memory bound starts from what the
  // program holds without them, and the heap gives back what smaller ones the last runs let
  // go of took. Nothing when none was deleted.
  static void letGoOfReleasedPictures() noexcept;
  // A texture of about 2000 x 2000 texels of 8 bytes: a picture of the frame's size is less.
  static constexpr uint64_t kSettleBytes = uint64_t{32} << 20;
  // What smaller pictures let go of together settle the queue at.
  static constexpr uint64_t kSettleBytesTogether = 4 * kSettleBytes;
  // Queues `count` primitives in pieces of about kPiecePixels: `pixelsOf(i)` the pixels that
  // primitive i may cover, `queue(first, n)` queues primitives first to first + n - 1, each
  // piece once it is admitted. False when a piece was refused: it and the rest are dropped.
  template <class PixelsOf, class Queue>
  static bool inPieces(uint64_t count, PixelsOf&& pixelsOf, Queue&& queue);

  // The pixels of the render target bound on this thread's context: what a primitive may
  // cover when nothing more is known of it. 0 when no target was bound.
  static uint64_t targetPixels();

  // What one pixel of the full-target quads drawn on this thread costs while it lives: about
  // `perPixel` texture reads. A filter's pass whose shader reads a number of texels per pixel
  // that its values set (a blur's taps, a border's window) says so around its draw: such a
  // pass over a large picture is one draw that keeps the device busy for many seconds, and
  // is counted, and queued in bands of rows, by the pixels times the reads. A scope inside
  // another replaces the outer one's cost until it ends.
  class Samples {
   public:
    explicit Samples(uint64_t perPixel);
    ~Samples();
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

   private:
    uint64_t saved_;
  };
  // The texture reads of one pixel under this thread's Samples scope; 1 without one.
  static uint64_t samplesPerPixel() noexcept;

  // The texture reads of the first piece of a full-target pass drawn outside a script's run.
  // A pass whose reads its values set (a radial blur centred far off, a flash, a lens blur at
  // its largest) is one draw of many seconds on a software rasteriser; drawn as a single
  // command, nothing could give its frame up before the device was done, and an edit waited
  // for it. Such a pass is drawn in pieces (bands of rows, or tiles when one row costs more),
  // a few queued ahead of the device (LoosePieces), and stops between two once its work is
  // given up (an edit, another frame) or the program ends. A piece of this many reads takes a
  // few hundredths of a second on the eight-core software rasteriser, about 0.2 s on one of
  // its threads; a GPU draws it in a millisecond. The pieces after it are sized by what the
  // ones before cost the device.
  static constexpr uint64_t kLoosePieceReads = uint64_t{1} << 23;
  // Sets the reads of every such piece on this thread while it lives, not sized by their
  // cost (a test compares a pass drawn in many pieces with one drawn whole).
  class PieceReads {
   public:
    explicit PieceReads(uint64_t reads);
    ~PieceReads();
    PieceReads(const PieceReads&) = delete;
    PieceReads& operator=(const PieceReads&) = delete;

   private:
    uint64_t saved_;
  };
  // The reads of a pass's first piece on this thread.
  static uint64_t loosePieceReads() noexcept;

  // How long one piece of a pass drawn outside a script's run is meant to keep the device
  // busy: what an edit may wait, at most twice over (kPiecesAhead), for the device to let go
  // of a frame it gave up. A software rasteriser's threads wait for the slowest of them at
  // each piece's end, longer on a loaded machine: pieces of 60 ms made a frame up to 1.5
  // times as long as drawn whole at a load of 7 to 15 on eight cores, pieces of 0.12 s 1.03
  // to 1.06 times, and a frame given up ended within 0.25 s.
  static constexpr double kPieceSeconds = 0.12;
  // The pieces handed to the device and not yet done: one at work and one queued behind it,
  // so that the device never waits for the host between two, nor holds more than a short
  // time's work once the frame is given up.
  static constexpr int kPiecesAhead = 2;

  // The part of a width x height target that one piece of a pass covers when each pixel
  // costs `perPixel` reads and a piece `pieceReads`: bands of whole rows while 8 rows fit,
  // else tiles 8 rows high, as wide as the piece allows; both in whole squares of 8 x 8
  // pixels, the least a piece covers (on the target's edges, what is left of one). A software
  // rasteriser shades squares of 4 x 4 pixels whole, each masked to its piece: bands a few
  // rows high that began anywhere shaded the squares they split once for each, and a far
  // radial blur drawn in bands of 3 rows took twice its time. It shares the 64 x 64 squares
  // a piece touches among its threads: a low, wide tile touches more of them, and tiles that
  // start at multiples of 8 rows never straddle two rows of them. The whole target when it
  // fits in one piece.
  static constexpr uint64_t kPieceSquare = 8;
  struct Tile {
    uint64_t width = 0;
    uint64_t height = 0;
  };
  static Tile pieceTile(uint64_t width, uint64_t height, uint64_t perPixel, uint64_t pieceReads);
  // The pieces of one costly pass over a width x height target, in the order they are
  // drawn: each a comb, the same rectangle (a tooth) repeated across the target, so that
  // every piece touches the whole target alike. A software rasteriser shares the 64 x 64
  // squares a piece touches among its threads and waits for the slowest at its end: a tile
  // of a few squares kept some of them idle (a lens blur at its largest took 1.2 to 1.4
  // times as long pieced as whole), and a piece that covered one side of the target alone
  // cost what that side costs, not what the pass does (a border's first pieces, far from its
  // picture, cost a hundredth of their reads, the pieces grew fourfold each, and the piece
  // that reached the picture kept the device a second). Spread (outside a script's run) the
  // teeth lie in every kCombRows rows (in more on a target of over kLeastTeeth / 2 times as
  // many rows), and across the width in every 64 columns, or wider columns so that a piece
  // has at most kMostTeeth, and no more than its reads allow teeth of 8 x 8 but for
  // kLeastTeeth and two across (a piece of one square in each of a 720p target's squares was
  // eleven times the first piece's reads, and kept a lens blur's device a third of a second
  // after its frame was given up); else a piece is one tooth. Each tooth is a tile of
  // pieceTile: a band of rows across its columns when 8 rows fit, else 8 rows high.
  static constexpr uint64_t kCombRows = 64;
  static constexpr uint64_t kMostTeeth = 512;
  static constexpr uint64_t kLeastTeeth = 32;
  struct Rect {
    uint64_t x = 0;
    uint64_t y = 0;
    uint64_t width = 0;
    uint64_t height = 0;
  };
  class PieceComb {
   public:
    PieceComb(uint64_t width, uint64_t height, uint64_t perPixel, bool spread);
    // Moves on to the next piece, of about `reads` reads (never less than a tooth of one
    // square of 8 x 8): false once every pixel of the target was in a piece.
    bool next(uint64_t reads);
    // The teeth of the piece, each within the target, none empty.
    template <class Visit>
    void teeth(Visit&& visit) const;
    // The pixels of the piece.
    uint64_t pixels() const;

   private:
    uint64_t columnSpacing(uint64_t reads) const;
    uint64_t width_;
    uint64_t height_;
    uint64_t perPixel_;
    bool spread_;
    uint64_t rowSpacing_ = 0;
    uint64_t top_ = 0;
    uint64_t rows_ = 0;
    uint64_t columnSpacing_ = 0;
    uint64_t left_ = 0;
    uint64_t columns_ = 0;
    bool started_ = false;
  };

  // The rows of a `width`-pixel target of which one band of a quad draw is made, when each
  // pixel costs `perPixel`: bands of about kPiecePixels, and at least one row.
  static uint64_t bandRows(uint64_t width, uint64_t perPixel);

  // Where the corners of the quads this thread's vertex lists draw land while it lives: a
  // corner (x, y, z) is the row (x, y, z, 1) times the matrix, divided by its fourth
  // component, in the target's normalised coordinates (-1 to 1 across), as the object
  // shaders place it. The lists then count a quad by the part of the target its corners'
  // box covers; without a placement each quad counts as the whole target.
  class Placement {
   public:
    explicit Placement(const XMath::Matrix& matrix);
    ~Placement();
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

   private:
    friend class DeviceWork;
    XMath::Matrix matrix_;
    const Placement* saved_;
  };
  // Measures the quads of one draw into the bound target under this thread's placement.
  class QuadMeasure {
   public:
    QuadMeasure();
    // The pixels of the target that the box of the four corners (each the first three
    // floats x, y, z of a vertex) covers, clipped to the target; the whole target without a
    // placement or when a corner lies behind the eye.
    uint64_t operator()(const float* const (&corners)[4]) const;

   private:
    uint64_t width_ = 0;
    uint64_t height_ = 0;
    const Placement* placement_;
  };

  // A point in this thread's queue that the device has reached or not. Its thread's alone;
  // the device forgets it when it goes.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    ~Ticket();
    explicit operator bool() const { return sync_ != nullptr; }

   private:
    friend class DeviceWork;
    void reset() noexcept;
    void* sync_ = nullptr;
    uint64_t deviceId_ = 0;
  };
  // Hands everything this thread's context has queued to the device (a fence and a flush):
  // the ticket of that point; an empty one without a device.
  static Ticket handOver();
  // Waits until the device has carried out the work before `ticket`, looking at `stop`
  // every few milliseconds: true, the ticket emptied, once it has; false when `stop` said
  // true first (the work goes on on the device by itself).
  static bool wait(Ticket& ticket, bool (*stop)());

  // The pieces of one pass outside a script's run, in the order they are queued. Each is
  // handed to the device as it is queued; with kPiecesAhead on the device, the oldest is
  // waited for, looking every few milliseconds whether the work was given up. Each piece done
  // sizes the next: the reads the device carried out in kPieceSeconds at the pace of the last
  // one, no fewer than the first's (a slow device keeps its pieces, whose time an edit waited
  // for before), and at most four times the one before. A piece that covers a band a few rows
  // high of a large target keeps only some of a software rasteriser's threads busy, and each
  // piece is a whole pass of all of them; larger pieces keep them all at work. Under a
  // PieceReads scope every piece keeps its reads.
  class LoosePieces {
   public:
    // `stop` says whether the pass's work was given up.
    explicit LoosePieces(bool (*stop)());
    LoosePieces(const LoosePieces&) = delete;
    LoosePieces& operator=(const LoosePieces&) = delete;
    // The reads the next piece may cost.
    uint64_t reads() const noexcept { return reads_; }
    // Whether the pass goes on: false once its work was given up.
    bool goOn() const { return !stop_(); }
    // Hands the piece of `reads` reads just queued to the device, and waits for the oldest
    // when kPiecesAhead are there. False when the work was given up while it waited: the rest
    // of the pass is left out, and what was handed over goes on on the device by itself.
    bool handOver(uint64_t reads);

   private:
    bool (*stop_)();
    uint64_t reads_;
    uint64_t firstReads_;
    bool sized_;
    int count_ = 0;
    int oldest_ = 0;
    double lastDone_ = 0.0;
    struct Handed {
      Ticket ticket;
      uint64_t reads = 0;
      double queued = 0.0;
    };
    Handed handed_[kPiecesAhead];
  };
};

template <class PixelsOf, class Queue>
bool DeviceWork::inPieces(uint64_t count, PixelsOf&& pixelsOf, Queue&& queue) {
  uint64_t first = 0;
  Piece piece;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t pixels = pixelsOf(i);
    if (i > first && piece.pixels + pixels > kPiecePixels) {
      if (!admit(piece)) return false;
      queue(first, i - first);
      first = i;
      piece = Piece{};
    }
    piece.pixels += pixels;
    ++piece.primitives;
  }
  if (count == first) return true;
  if (!admit(piece)) return false;
  queue(first, count - first);
  return true;
}

template <class Visit>
void DeviceWork::PieceComb::teeth(Visit&& visit) const {
  for (uint64_t y = top_; y < height_; y += rowSpacing_)
    for (uint64_t x = left_; x < width_; x += columnSpacing_)
      visit(Rect{x, y, std::min(columns_, width_ - x), std::min(rows_, height_ - y)});
}

}  // namespace Media
