"""The magnetic path search's peer: scikit-image's minimum-cost-path search (MCP, 8-connected) on
a cost grid of the picture's size, timed here so that the interpreter's start-up does not count.

Arguments: width height rgb-file mode seed-x seed-y target-x target-y runs
  rgb-file  the picture's pixels, 3 bytes a pixel (red, green, blue), rows top-down
  mode      "settle": costs from the seed to every cell; "path": costs until the target is
            reached, then the path traced back
Prints the mean seconds of one run (grid set-up, search and, for "path", the trace).
"""
import sys
import time

import numpy as np
from skimage.graph import MCP


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    rgb = np.fromfile(sys.argv[3], dtype=np.uint8).reshape(height, width, 3).astype(np.int32)
    mode = sys.argv[4]
    seed = (int(sys.argv[6]), int(sys.argv[5]))  # (row, column)
    target = (int(sys.argv[8]), int(sys.argv[7]))
    runs = int(sys.argv[9])
    # A cost of each cell in the search's spirit: cheap on strong edges (the largest of the
    # channels' horizontal and vertical differences), never zero.
    gx = np.abs(np.diff(rgb, axis=1, append=rgb[:, -1:, :])).max(axis=2)
    gy = np.abs(np.diff(rgb, axis=0, append=rgb[-1:, :, :])).max(axis=2)
    costs = 1.0 + (255 - np.minimum(gx + gy, 255)).astype(np.float64)
    total = 0.0
    for _ in range(runs):
        t0 = time.perf_counter()
        mcp = MCP(costs, fully_connected=True)
        if mode == "settle":
            mcp.find_costs([seed])
        else:
            mcp.find_costs([seed], [target])
            path = mcp.traceback(target)
            assert tuple(path[0]) == seed and tuple(path[-1]) == target
        total += time.perf_counter() - t0
    print(total / runs)


if __name__ == "__main__":
    main()
