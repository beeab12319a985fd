#pragma once
// The frames of an export drawn by several worker processes at once. A frame's cost is the
// software renderer's front end, which runs on the drawing thread alone, so one process draws
// one frame at a time however many cores it has. Workers are forks of the process once its
// window is set up and before any GL context exists: each makes a context of its own, draws
// every n-th frame into memory it shares with the parent, and the parent hands the pictures on
// in order. A worker draws with the same code as the parent would, so each picture is the one
// the parent would have drawn.

#include <QImage>

#include <cstddef>
#include <functional>
#include <string>

struct FrameWork {
    std::size_t count = 0; // frames 0 .. count - 1
    int width = 0, height = 0;
    // In a worker, once: make the GL context and get ready to draw.
    std::function<bool(std::string& error)> start;
    // In a worker: draw frame k and read its pixels, RGBA top row first, into `rgba`.
    std::function<bool(std::size_t k, unsigned char* rgba, std::string& error)> draw;
    // In the parent, in frame order: the picture of frame k.
    std::function<bool(std::size_t k, const QImage& picture, std::string& error)> sink;
};

// How many workers are worth starting for `work`: no more than the CPUs and eight, no more
// than the frames, and few enough that their pictures in flight fit in a few hundred MB.
// Fewer than two: draw in this process.
unsigned frameWorkersFor(const FrameWork& work);

// Draws the frames with `workers` worker processes. False with `error` (the first failure in
// frame order, or a worker that ended without a word) once the frames before it are handed on.
bool drawFramesInWorkers(const FrameWork& work, unsigned workers, std::string& error);
