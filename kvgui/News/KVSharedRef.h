// The markup engine's counted reference: the object is deleted at the last release. Every engine
// object (entities, formatters, render targets, XML nodes, readers, mappers) is held through one.
#pragma once

#include <memory>

template <class T>
using SharedRef = std::shared_ptr<T>;
