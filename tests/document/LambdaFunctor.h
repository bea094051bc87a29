// Callbacks for the picture's owned functor slots, made from lambdas in tests.
#pragma once

#include <functional>
#include <utility>

#include "libs/GCL/GFunctor.h"

template <class A>
class LambdaFunctor1 : public GFunctorBase1_void<A> {
public:
    // The callable is moved in; whatever it captures by reference has to outlive the functor.
    explicit LambdaFunctor1(std::function<void(A)> f) : m_f(std::move(f)) {}
    void operator()(A a) override { m_f(a); }
    // std::function offers no comparison of two callables, so a functor equals itself alone, even
    // if another was made from the same lambda.
    bool Equals(const GFunctorBase1_void<A>& other) const override { return &other == this; }

private:
    std::function<void(A)> m_f;
};

template <class A, class B>
class LambdaFunctor2 : public GFunctorBase2_void<A, B> {
public:
    explicit LambdaFunctor2(std::function<void(A, B)> f) : m_f(std::move(f)) {}
    void operator()(A a, B b) override { m_f(a, b); }

private:
    std::function<void(A, B)> m_f;
};
