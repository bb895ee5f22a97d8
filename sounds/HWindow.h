// HWindow: Chimeleaf's only window: the event list above a panel with the sound menu and
// the Play and Stop buttons. The view hierarchy owns the list and the controls; the window
// owns its open panel and the sound it last started.
#pragma once

#include <Window.h>

#include <string>
#include <vector>

class BFileGameSound;
class BFilePanel;
class BMenu;
class BPath;
class HEventItem;
class HEventList;

class HWindow final : public BWindow {
public:
    HWindow(BRect frame, const char* title);
    ~HWindow() override;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;

    void InitMenu();
    void InitGUI();
    void SetupMenuField();
    void RemoveEvent();
    // Asks, then makes the desktop's previous sound theme active again and removes
    // Chimeleaf's.
    void RestoreTheme();
    void Pulse();

    // The folders whose files the sound menu offers, system folder first. They are
    // settings of the program: CHIMELEAF_SYSTEM_SOUNDS and CHIMELEAF_USER_SOUNDS, when set,
    // replace the desktop's places.
    [[nodiscard]] static std::vector<std::string> SoundFolders();

private:
    void AssignSound(const BMessage& message);
    void ClearSound();
    void ShowOpenPanel();
    void OpenWith(const BMessage& message);
    void Play();
    void Stop();
    void MarkSound(const BMessage& message);
    void MarkPath(const char* path);
    void AddChosenFile(const BMessage& message);
    void PanelCancelled();
    // Puts the row's real state on screen after a change the registry may have refused.
    void ShowRow(HEventItem* item);

    void LoadColumnWidths();
    void SaveColumnWidths();
    // Adds an item for the file to the sound menu at index (the top by default) unless one
    // has its leaf name.
    void AddSoundItem(const BPath& path, int32 index = 0);
    // Appends the paths of the sounds in folder and in the folders below it, to a depth.
    void CollectSounds(const char* folder, int32 depth, std::vector<std::string>* sounds);

    HEventList* fEventList = nullptr;
    BFilePanel* fFilePanel = nullptr;
    BFileGameSound* fSound = nullptr;
    BMenu* fSoundMenu = nullptr;
};
