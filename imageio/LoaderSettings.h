// The settings the picture loading reads, through a narrow interface the shell implements and
// installs. Without an installed implementation every setting has its default.
#pragma once

class LoaderSettings {
public:
    // [Dialogs] "JPXImportDescription": place the description of an edit sidecar on a loaded
    // picture (default on).
    virtual bool JpxImportDescription() const = 0;
    // [Misc] "ReadExif": a load that asks for EXIF data reads it (default on).
    virtual bool ReadExif() const { return true; }
    // [Dialogs] "JPX": loads apply edit sidecars and saves delete the saved file's (default on).
    virtual bool Jpx() const { return true; }

protected:
    ~LoaderSettings() = default;
};

// Installs the settings (null: the defaults) and returns the ones installed before. Main thread.
LoaderSettings* SetLoaderSettings(LoaderSettings* settings);
LoaderSettings* GetLoaderSettings();
