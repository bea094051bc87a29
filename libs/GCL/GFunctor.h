// Callbacks binding an object and one of its member functions. Whoever accepts a functor owns
// it: it deletes the one it held when a new one is set and the one it holds when destroyed.
#pragma once

// A callback with one argument and no result.
template <class A>
class GFunctorBase1_void {
public:
    virtual ~GFunctorBase1_void() = default;
    virtual void operator()(A) {}
    // True when the other callback calls the same member function on the same object.
    virtual bool Equals(const GFunctorBase1_void<A>& other) const = 0;
};

template <class C, class A>
class GFunctor1_void : public GFunctorBase1_void<A> {
public:
    using Method = void (C::*)(A);

    GFunctor1_void(C* object, Method method) : m_object(object), m_method(method) {}

    void operator()(A argument) override { (m_object->*m_method)(argument); }

    bool Equals(const GFunctorBase1_void<A>& other) const override
    {
        const auto* same = dynamic_cast<const GFunctor1_void<C, A>*>(&other);
        return same && same->m_object == m_object && same->m_method == m_method;
    }

    C* GetObject() const { return m_object; }

private:
    C* m_object;
    Method m_method;
};

// A callback with two arguments and no result.
template <class A, class B>
class GFunctorBase2_void {
public:
    virtual ~GFunctorBase2_void() = default;
    virtual void operator()(A, B) {}
};

template <class C, class A, class B>
class GFunctor2_void : public GFunctorBase2_void<A, B> {
public:
    using Method = void (C::*)(A, B);

    GFunctor2_void(C* object, Method method) : m_object(object), m_method(method) {}

    void operator()(A first, B second) override { (m_object->*m_method)(first, second); }

    C* GetObject() const { return m_object; }

private:
    C* m_object;
    Method m_method;
};
