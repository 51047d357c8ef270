// A screen's face built when first reached, and the controls on it.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace serology {

// A face of a screen hidden at its opening, built when any of its controls is first reached, so a
// person opening the list waits for no face they do not see. A face given no builder stands from
// the start (built with its screen). Every reach (the screen's own code, an analyser takeover, the
// tests) finds it standing.
class Face {
public:
    void buildWith(std::function<void()> build) { build_ = std::move(build); }
    bool standing() const { return !build_; }
    // Builds the face now if it does not stand yet, then runs what was waiting for it, in order.
    void reach()
    {
        if (!build_) return;
        const auto build = std::exchange(build_, nullptr);  // its controls are reached while it is built
        build();
        const auto steps = std::exchange(steps_, {});
        for (const auto& step : steps) step();
    }
    // Runs a step on the face now if it stands, else once it is built.
    void whenStanding(std::function<void()> step)
    {
        if (standing()) step();
        else steps_.push_back(std::move(step));
    }

private:
    std::function<void()> build_;
    std::vector<std::function<void()>> steps_;
};

// A control of a Face: reaching it builds its face first. Not copied: a copy would keep a null.
template <class T>
class FaceControl {
public:
    explicit FaceControl(Face& face) : face_(&face) {}
    FaceControl(const FaceControl&) = delete;
    FaceControl& operator=(const FaceControl&) = delete;
    FaceControl& operator=(T* w)
    {
        w_ = w;
        return *this;
    }
    T* get() const
    {
        face_->reach();
        return w_;
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    // The control if its face stands, else null; its face is not built for it (an event filter's
    // comparison must not build a face).
    T* ifBuilt() const { return w_; }

private:
    Face* face_;
    T* w_ = nullptr;
};

template <class T, std::size_t N>
std::array<FaceControl<T>, N> faceControls(Face& face)
{
    return [&face]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<FaceControl<T>, N>{((void)I, FaceControl<T>(face))...};
    }(std::make_index_sequence<N>{});
}

}  // namespace serology
