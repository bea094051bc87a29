// WarpMesh: the state and the brushes of the interactive warp. For every pixel of one layer the
// mesh holds the real-valued position in the layer as it was when the warp began, from which that
// pixel takes its colour (two float planes X and Y, row-major). A brush application changes the
// mesh inside a disc; the preview and the final result resample the layer's unchanged pixels
// through the mesh with bilinear interpolation. The warp dialog owns one; the document's warp
// operation calls ApplyToLayer through LW::WarpWindow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/OperationServices.h"

class PixMapARGB32;

namespace LW {
class Layer;
}

// Layer pixels, both ends included; a rectangle with left > right or top > bottom is empty (the
// stroke rectangle starts as (Lw - 1, Lh - 1, 0, 0)).
struct WarpRect {
    int left = 0, top = 0, right = -1, bottom = -1;

    bool IsEmpty() const { return left > right || top > bottom; }
    int Rows() const { return IsEmpty() ? 0 : bottom - top + 1; }
    int Columns() const { return IsEmpty() ? 0 : right - left + 1; }
    // The bounds of both (an empty one adds nothing).
    void Merge(const WarpRect& other);
    bool operator==(const WarpRect&) const = default;
};

class WarpMesh : public LW::WarpWindow {
public:
    // The ten brush modes.
    enum Mode { Draw = 1, Grow, Shrink, TurnRight, TurnLeft, Dent, Bump, Wave, Jump, Erase };
    static constexpr int kMaxRadius = 100;
    static constexpr int kChangeEntries = (2 * kMaxRadius + 1) * (2 * kMaxRadius + 1);

    // Reads the layer's size once. Layers below 2 x 2 pixels, and meshes whose memory (16 bytes a
    // pixel) cannot be had, leave the mesh invalid: nothing can be edited or applied.
    explicit WarpMesh(LW::Layer& layer);
    ~WarpMesh();
    WarpMesh(const WarpMesh&) = delete;
    WarpMesh& operator=(const WarpMesh&) = delete;

    bool IsValid() const { return valid; }
    int GetWidth() const { return Lw; }
    int GetHeight() const { return Lh; }

    // The identity mesh: X[x, y] = x, Y[x, y] = y. The comparison copy stays.
    void ResetMesh();
    // The comparison copy becomes the mesh.
    void SaveMeshCopy();

    // Applies the current mode at layer point (a, b) (the restore rule when restore is set or the
    // mode is Erase) and makes the centre, kept r / 4 from the edges, the last brush point. The
    // touched window; empty when the mesh is invalid.
    WarpRect ApplyBrush(int a, int b, bool restore);
    // The Draw stroke from the last brush point to (x, y) in steps no longer than the radius; the
    // union of the windows.
    WarpRect ApplyStrokeSegment(int x, int y);
    // The mesh interpolated at real (x, y) inside the layer.
    void SampleMesh(double x, double y, double& X, double& Y) const;
    // The pixel of S (a map of the layer's size) that the mesh shows at layer point (x, y).
    std::uint32_t ResamplePixel(const PixMapARGB32& S, double x, double y) const;

    // Writes the warped layer into the layer's pixels: Warp from a copy of them, with progress by
    // row. False, the layer unchanged, when the mesh is invalid, the layer's size changed or the
    // copy of its pixels cannot be had.
    bool ApplyToLayer() override;
    // Resamples source through the mesh into target (distinct maps of the layer's size), rows in
    // bands on the pixel threads: the same bytes for every thread count. False, nothing written,
    // for an invalid mesh or maps of another size.
    bool Warp(const PixMapARGB32& source, PixMapARGB32& target) const;

    // Brush state.
    void SetRadius(double r);
    double GetRadius() const { return radius; }
    void SetAmount(int a) { amount = a; }
    int GetAmount() const { return amount; }
    void SetMode(int m) { mode = m; }
    int GetMode() const { return mode; }
    void SetHorizontal(bool allowed) { horizontal = allowed ? 1 : 0; }
    void SetVertical(bool allowed) { vertical = allowed ? 1 : 0; }
    bool GetHorizontal() const { return horizontal != 0; }
    bool GetVertical() const { return vertical != 0; }
    void SetLastPoint(int x, int y)
    {
        lastX = x;
        lastY = y;
    }
    int GetLastX() const { return lastX; }
    int GetLastY() const { return lastY; }

    // The planes (Lw x Lh floats each) of the mesh and of the comparison copy.
    float* MeshX() { return meshX.get(); }
    float* MeshY() { return meshY.get(); }
    const float* MeshX() const { return meshX.get(); }
    const float* MeshY() const { return meshY.get(); }
    const float* CopyX() const { return copyX.get(); }
    const float* CopyY() const { return copyY.get(); }

    // F[i] = cos(sqrt(i x 0.01) x pi / 2).
    static float Falloff(int i);

private:
    struct Change {
        std::size_t index;
        float x;
        float y;
    };

    // The displacement of the pixel at offset (i, t) of centre (a, b) in the current mode.
    void Displacement(int a, int b, int i, int t, double f, double& dx, double& dy) const;
    // Rows [y0, y1) of the warped layer from S into out.
    void WarpRows(const std::uint32_t* S, std::uint32_t* out, int y0, int y1) const;
    // Warp's bands; with report, SetMainProgress(y, Lh) for every row y in order from the calling
    // thread.
    void WarpBands(const std::uint32_t* S, std::uint32_t* out, bool report) const;

    LW::Layer& layer;
    int Lw = 0, Lh = 0;
    bool valid = false;
    std::unique_ptr<float[]> meshX, meshY, copyX, copyY;
    std::vector<Change> changes;

    double radius = 50;
    int amount = 50;
    int mode = Draw;
    int horizontal = 1;
    int vertical = 1;
    int lastX = 0, lastY = 0;
};
