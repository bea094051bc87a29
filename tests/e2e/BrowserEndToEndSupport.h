// What the end-to-end tests of the image browser, its albums and the batch converter share: the
// program's own folder in the scratch profile, a record of a folder's files (to show that nothing
// in the program folder changed), waiting for a window by its title, finding colours and text
// rows on the screen, and the X clipboard's text.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <QRect>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lwtest {

// The program's folder in the scratch profile's application data, where its settings live (made by
// the program's first start).
inline std::string BrowserE2EUserFolderOf(const std::string& scratch)
{
    std::error_code ec;
    const std::filesystem::path users = std::filesystem::path(scratch) / "profile" / "c" / "users";
    for (const auto& entry : std::filesystem::directory_iterator(users, ec)) {
        const std::filesystem::path folder = entry.path() / "AppData" / "Roaming" / "lumidarwell";
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return {};
}

// Every entry below a folder with its size and time of last change.
using BrowserE2EFolderRecord = std::map<std::string, std::pair<std::uintmax_t, long long>>;

inline BrowserE2EFolderRecord BrowserE2ERecordFolder(const std::string& folder)
{
    BrowserE2EFolderRecord record;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const bool file = it->is_regular_file(ec);
        const std::uintmax_t size = file ? it->file_size(ec) : 0;
        const long long when = static_cast<long long>(it->last_write_time(ec).time_since_epoch().count());
        record[std::filesystem::relative(it->path(), folder, ec).string()] = {size, when};
    }
    return record;
}

// The entries that appeared, went or changed between two records, one a line.
inline std::string BrowserE2EFolderChanges(const BrowserE2EFolderRecord& before, const BrowserE2EFolderRecord& after)
{
    std::string changes;
    for (const auto& [name, facts] : after) {
        const auto was = before.find(name);
        if (was == before.end())
            changes += "appeared: " + name + "\n";
        else if (was->second != facts)
            changes += "changed: " + name + "\n";
    }
    for (const auto& [name, facts] : before)
        if (!after.count(name))
            changes += "went: " + name + "\n";
    return changes;
}

// The program's window with exactly this title once it shows; the titles seen when it does not.
inline std::optional<XWindowInfo> BrowserE2EWaitForTitle(ProgramHarness& program, const std::string& title,
                                                         std::string* seen = nullptr,
                                                         std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    std::optional<XWindowInfo> found;
    std::string names;
    PollUntil(
        [&] {
            names.clear();
            for (const XWindowInfo& w : program.ProgramWindows()) {
                names += "\"" + w.name + "\" ";
                if (w.name == title) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        bound);
    if (seen)
        *seen = names;
    return found;
}

inline bool BrowserE2ENear(QRgb p, QRgb colour, int tolerance)
{
    return std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
}

// The pixels of `area` within `tolerance` of the colour: their count and bounding box.
inline int BrowserE2ECountColour(const QImage& screen, const QRect& area, QRgb colour, int tolerance)
{
    int count = 0;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += BrowserE2ENear(screen.pixel(x, y), colour, tolerance);
    return count;
}

inline QRect BrowserE2EColourBox(const QImage& screen, const QRect& area, QRgb colour, int tolerance)
{
    QRect box;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (BrowserE2ENear(screen.pixel(x, y), colour, tolerance))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The biggest rectangle of one colour that grows from the seed point (a tree's or list's client
// area): rows and columns are taken while the whole edge keeps the colour.
inline QRect BrowserE2EGrowArea(const QImage& screen, QPoint seed, QRgb colour)
{
    QRect r(seed, QSize(1, 1));
    const auto rowIs = [&](int y, int x0, int x1) {
        if (y < 0 || y >= screen.height())
            return false;
        for (int x = x0; x <= x1; ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
        return true;
    };
    const auto columnIs = [&](int x, int y0, int y1) {
        if (x < 0 || x >= screen.width())
            return false;
        for (int y = y0; y <= y1; ++y)
            if ((screen.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
        return true;
    };
    for (bool grew = true; grew;) {
        grew = false;
        if (columnIs(r.left() - 1, r.top(), r.bottom())) {
            r.setLeft(r.left() - 1);
            grew = true;
        }
        if (columnIs(r.right() + 1, r.top(), r.bottom())) {
            r.setRight(r.right() + 1);
            grew = true;
        }
        if (rowIs(r.top() - 1, r.left(), r.right())) {
            r.setTop(r.top() - 1);
            grew = true;
        }
        if (rowIs(r.bottom() + 1, r.left(), r.right())) {
            r.setBottom(r.bottom() + 1);
            grew = true;
        }
    }
    return r;
}

// The bands of rows of `area` that hold dark pixels (text), top to bottom: each band's box.
inline std::vector<QRect> BrowserE2ETextRows(const QImage& screen, const QRect& area, int darkest = 110)
{
    std::vector<QRect> rows;
    const QRect within = area.intersected(screen.rect());
    QRect band;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        QRect line;
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) < darkest && qGreen(p) < darkest && qBlue(p) < darkest)
                line = line.united(QRect(x, y, 1, 1));
        }
        if (line.isValid()) {
            band = band.united(line);
        } else if (band.isValid()) {
            rows.push_back(band);
            band = QRect();
        }
    }
    if (band.isValid())
        rows.push_back(band);
    return rows;
}

// The X clipboard's text on the display, as xclip reads it; empty when there is none.
inline std::string BrowserE2EClipboardText(const std::string& display)
{
    const std::string command = "/usr/bin/xclip -o -selection clipboard -display " + display + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), n);
        pclose(pipe);
    }
    return text;
}

} // namespace lwtest
