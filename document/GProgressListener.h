// Progress reporting of long pixel operations.
//
// Every report of progress in the pixel engine goes through one narrow interface, ProgressSink:
// the main window installs its status-bar progress display as the sink, tests install a fake that
// records the calls. With no sink installed the reports go nowhere.
//
// GProgressListener is the abstract begin/step/end interface that long operations (resampling
// above all) are handed; ProgressListener maps one task's steps onto a sub-range of the main
// progress percentage, so a command made of several long steps drives one bar from 0 to 100.
#pragma once

// The receiver of the main progress display calls. done x 100 / total is the percentage shown;
// a percentage outside 1..99 hides the bar (so SetMainProgress(0, 1) hides it).
class ProgressSink {
public:
    virtual void SetMainProgress(int done, int total) = 0;

protected:
    ~ProgressSink() = default;
};

// Installs the sink that receives all progress reports (null: none). Returns the sink that was
// installed before, so a caller can restore it. Main thread only.
ProgressSink* SetProgressSink(ProgressSink* sink);
ProgressSink* GetProgressSink();

// The main progress display: forwards to the installed sink, nothing when none is installed.
void SetMainProgress(int done, int total);
// SetMainProgress(percent, 100).
void SetMainProgressPercent(int percent);

// Begin, step and end of a long pixel operation. Listeners live on the caller's stack and are
// never deleted through this interface.
class GProgressListener {
public:
    virtual void Begin(unsigned total) = 0;
    virtual void Step(unsigned done) = 0;
    virtual void End() = 0;

protected:
    ~GProgressListener() = default;
};

// A record of two ints: the sub-range of the main percentage that one task drives.
struct ProgressRange {
    int from = 0;
    int to = 100;
};

class ProgressListener final : public GProgressListener {
public:
    ProgressListener() = default;

    void SetRange(const ProgressRange& range);

    // Starts a task of total steps; the shown percentage starts over at 0.
    void Begin(unsigned total) override;
    // Shows done x (to - from) / total + from per cent when that differs from the last shown value.
    // A task begun with 0 steps counts as one step, so Step never divides by zero.
    void Step(unsigned done) override;
    // Hides the bar, but only when this listener drives the end of the range (to == 100).
    void End() override;

    int From() const { return from; }
    int To() const { return to; }

private:
    int from = 0;
    int to = 100;
    unsigned total = 0;
    int last = 0;
};
