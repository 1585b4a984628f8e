#pragma once
// The value of a stream or future provider: loading, data or error. While a
// provider reloads (or after an error) it keeps the data it had before, so a
// screen can go on showing it.

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace tolm {

template <class T>
class AsyncValue {
public:
    enum class State { loading, data, error };

    AsyncValue() = default;  // loading, nothing kept

    static AsyncValue loading(std::optional<T> kept = std::nullopt) {
        AsyncValue v;
        v.value_ = std::move(kept);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.state_ = State::data;
        v.value_ = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr error, std::optional<T> kept = std::nullopt) {
        AsyncValue v;
        v.state_ = State::error;
        v.error_ = std::move(error);
        v.value_ = std::move(kept);
        return v;
    }

    State state() const { return state_; }
    bool isLoading() const { return state_ == State::loading; }
    bool hasData() const { return state_ == State::data; }
    bool hasError() const { return state_ == State::error; }
    // Loading again while the data of the previous run is kept.
    bool isReloading() const { return state_ == State::loading && value_.has_value(); }

    // The data, or the kept data while it reloads or after an error; none
    // before the first data.
    const std::optional<T>& value() const { return value_; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    std::exception_ptr error() const { return error_; }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b)
        requires std::equality_comparable<T>
    {
        return a.state_ == b.state_ && a.error_ == b.error_ && a.value_ == b.value_;
    }

private:
    State state_ = State::loading;
    std::optional<T> value_;
    std::exception_ptr error_;
};

} // namespace tolm
