/*
 * Walks the menu tree that libgnome-menu-3 builds and flattens it into a list of applications,
 * each tagged with its top-level folder. SystemMenuApplications() loads the library, then the
 * tree, then lets Collect() recurse from the root; a failure at any of these loading steps gives
 * nothing rather than an empty list. The table of function pointers is passed down by reference,
 * and the holders keep a pointer to it, so it has to outlive them. A last pass drops repeats
 * within a folder and keeps the menu's order.
 */
#include "platform/linux/GioHolders.h"  // GIO before Qt

#define GMENU_I_KNOW_THIS_IS_UNSTABLE
#include <gmenu-tree.h>

#include "platform/linux/SystemMenu.h"

#include <QFile>
#include <QSet>

#include <dlfcn.h>
#include <type_traits>

namespace zem {

namespace {

// libgnome-menu-3's functions, found in the library once it is loaded.
struct MenuLibrary {
    // decltype takes each signature from the library's header without calling the function, so a
    // changed prototype shows up at compile time and nothing here has to be linked.
    decltype(&gmenu_tree_new) treeNew = nullptr;
    decltype(&gmenu_tree_load_sync) loadSync = nullptr;
    decltype(&gmenu_tree_get_root_directory) root = nullptr;
    decltype(&gmenu_tree_directory_iter) iter = nullptr;
    decltype(&gmenu_tree_iter_next) next = nullptr;
    decltype(&gmenu_tree_iter_get_directory) getDirectory = nullptr;
    decltype(&gmenu_tree_iter_get_entry) getEntry = nullptr;
    decltype(&gmenu_tree_iter_unref) iterUnref = nullptr;
    decltype(&gmenu_tree_item_unref) itemUnref = nullptr;
    decltype(&gmenu_tree_directory_get_name) directoryName = nullptr;
    decltype(&gmenu_tree_entry_get_app_info) appInfo = nullptr;
    decltype(&gmenu_tree_entry_get_desktop_file_path) desktopFile = nullptr;

    // True only when all the functions were found. The chain stops at the first missing name and
    // leaves the later pointers null, so the table must not be used after false.
    bool Load() {
        void* lib = ::dlopen("libgnome-menu-3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;  // kept loaded: the helper ends soon
        auto find = [lib](auto& f, const char* name) {
            // f is a reference to a pointer; the cast needs the plain pointer type, hence
            // remove_reference.
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(::dlsym(lib, name));
            return f != nullptr;
        };
        return find(treeNew, "gmenu_tree_new") && find(loadSync, "gmenu_tree_load_sync") &&
               find(root, "gmenu_tree_get_root_directory") && find(iter, "gmenu_tree_directory_iter") &&
               find(next, "gmenu_tree_iter_next") && find(getDirectory, "gmenu_tree_iter_get_directory") &&
               find(getEntry, "gmenu_tree_iter_get_entry") && find(iterUnref, "gmenu_tree_iter_unref") &&
               find(itemUnref, "gmenu_tree_item_unref") &&
               find(directoryName, "gmenu_tree_directory_get_name") &&
               find(appInfo, "gmenu_tree_entry_get_app_info") &&
               find(desktopFile, "gmenu_tree_entry_get_desktop_file_path");
    }
};

// Holders for the tree's items and iterators.
struct ItemUnref {
    const MenuLibrary* lib;
    void operator()(gpointer p) const { lib->itemUnref(p); }
};
struct IterUnref {
    const MenuLibrary* lib;
    void operator()(GMenuTreeIter* i) const { lib->iterUnref(i); }
};
using ItemPtr = std::unique_ptr<void, ItemUnref>;
using IterPtr = std::unique_ptr<GMenuTreeIter, IterUnref>;

// Every entry under a directory, any depth, filed under `folder`.
void Collect(const MenuLibrary& lib, GMenuTreeDirectory* dir, const QString& folder, bool top,
             std::vector<MenuEntry>* out) {
    // The iterator is released on leaving, also when the loop skips an entry.
    IterPtr it(lib.iter(dir), IterUnref{&lib});
    for (GMenuTreeItemType type; (type = lib.next(it.get())) != GMENU_TREE_ITEM_INVALID;) {
        if (type == GMENU_TREE_ITEM_DIRECTORY) {
            GMenuTreeDirectory* sub = lib.getDirectory(it.get());
            // The getters hand over a reference of our own; it is held across the recursion, which
            // still reads sub.
            const ItemPtr hold(sub, ItemUnref{&lib});
            const char* name = lib.directoryName(sub);
            // Only the first level sets the folder: an entry in Games/Arcade is filed under Games.
            // A top-level directory without a name passes the empty folder on, and the levels
            // below it keep that.
            Collect(lib, sub, top && name ? QString::fromUtf8(name) : folder, false, out);
        } else if (type == GMENU_TREE_ITEM_ENTRY) {
            GMenuTreeEntry* entry = lib.getEntry(it.get());
            const ItemPtr hold(entry, ItemUnref{&lib});
            GDesktopAppInfo* info = lib.appInfo(entry);
            const char* file = lib.desktopFile(entry);
            if (!info || !file) continue;
            MenuEntry e;
            e.name = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info)));
            e.desktopFile = QFile::decodeName(file);
            e.folder = folder;
            // The list usually ends in a semicolon: "Game;Arcade;" gives two categories, with the
            // empty last part skipped.
            if (const char* cats = g_desktop_app_info_get_categories(info))
                e.categories = QString::fromUtf8(cats).split(';', Qt::SkipEmptyParts);
            out->push_back(std::move(e));
        }
    }
}

}  // namespace

std::optional<std::vector<MenuEntry>> SystemMenuApplications() {
    MenuLibrary lib;
    if (!lib.Load()) return std::nullopt;
    gio::GObjectPtr<GMenuTree> tree(lib.treeNew("applications.menu", GMENU_TREE_FLAGS_NONE));
    if (!tree) return std::nullopt;
    gio::GErrorPtr error;
    // The tree is empty until it is loaded; the root can be asked for only after this.
    if (!lib.loadSync(tree.get(), gio::OutError(error))) return std::nullopt;
    GMenuTreeDirectory* root = lib.root(tree.get());
    if (!root) return std::nullopt;
    const ItemPtr hold(root, ItemUnref{&lib});
    std::vector<MenuEntry> all;
    Collect(lib, root, QString(), true, &all);
    // An application the menu lists in several folders under one top-level
    // folder gets one link there.
    std::vector<MenuEntry> out;
    // The key is folder and desktop file together: an application listed twice below Games is kept
    // once, one listed in Games and in Office is kept in both.
    QSet<QString> seen;
    for (MenuEntry& e : all)
        if (!seen.contains(e.folder + '\n' + e.desktopFile)) {
            // The key is built before the move, which empties the entry's strings.
            seen.insert(e.folder + '\n' + e.desktopFile);
            out.push_back(std::move(e));
        }
    return out;
}

}  // namespace zem
