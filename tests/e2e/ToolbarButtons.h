// The main window's toolbar buttons as the program's table makes them (app/MainFormToolbars.cpp):
// each button's bar and the name of its phase pictures in the toolbar skins, and where the screen
// shows those pictures.
#pragma once

#include "tests/e2e/MenuTable.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace lwtest {

struct TableButton {
    std::string bar;   // Standard, OneClick, Effects, Zoom, Tools
    std::string phase; // the skin's name of its pictures
    std::string kind;  // Command, Tool, Effect
};

inline std::vector<TableButton> ReadButtonTable()
{
    const std::string table = ReadSource("app/MainFormToolbars.cpp");
    std::vector<TableButton> buttons;
    const std::regex row(R"re(\{Bar::(\w+), "(\w+)", -?\d+, Kind::(\w+),)re");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        buttons.push_back(TableButton{(*it)[1], (*it)[2], (*it)[3]});
    return buttons;
}

// Where a button picture (ARGB, its transparent pixels left out) stands in `area` of the screen,
// each opaque pixel within `tolerance` per channel.
inline std::optional<QPoint> FindButtonPicture(const QImage& screen, const QImage& picture, const QRect& area,
                                               int tolerance = 24)
{
    std::vector<QPoint> opaque;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) >= 250)
                opaque.emplace_back(x, y);
    if (opaque.size() < 16)
        return std::nullopt;
    const QRect within = area.intersected(screen.rect());
    const auto close = [tolerance](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    for (int y = within.top(); y + picture.height() - 1 <= within.bottom(); ++y)
        for (int x = within.left(); x + picture.width() - 1 <= within.right(); ++x) {
            bool match = true;
            for (std::size_t i = 0; match && i < opaque.size(); ++i) {
                const QPoint p = opaque[i];
                match = close(screen.pixel(x + p.x(), y + p.y()), picture.pixel(p.x(), p.y()));
            }
            if (match)
                return QPoint(x, y);
        }
    return std::nullopt;
}

} // namespace lwtest
