// SPDX-License-Identifier: GPL-2.0-or-later
// Answers the context menus the program runs through the modal seam, so that a test does
// not hang in a menu's loop: records each menu's items and chooses the item named, or
// closes the menu with nothing chosen.
#pragma once

#include <QString>
#include <vector>

struct MenuItemSeen {
    QString text;
    bool enabled = false;

    bool operator==(const MenuItemSeen&) const = default;
};

class MenuAnswer {
public:
    // Installs itself as the seam's menu hook; the destructor removes it.
    MenuAnswer();
    ~MenuAnswer();
    MenuAnswer(const MenuAnswer&) = delete;
    MenuAnswer& operator=(const MenuAnswer&) = delete;

    // The item the next menus choose, as a user does (the item made current, then Enter);
    // an empty text, or an item that is disabled, closes the menu with nothing chosen.
    void Choose(const QString& text) { m_choice = text; }
    // How many menus ran, and the items of the last one.
    int Count() const { return m_count; }
    const std::vector<MenuItemSeen>& Items() const { return m_items; }

private:
    QString m_choice;
    int m_count = 0;
    std::vector<MenuItemSeen> m_items;
};
