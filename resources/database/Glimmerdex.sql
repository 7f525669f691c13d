-- Schema of the media database template Glimmerdex.db (generated from this script at build time).
-- A new user database is a copy of the template; an older one is brought to DBVersion by running the
-- Upgrades rows above its own version, each one statement, in ascending Version.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

CREATE TABLE PICTURES (
    PictureID        INTEGER PRIMARY KEY AUTOINCREMENT,
    PictureFilePath  TEXT NOT NULL,
    PictureDateYear  INTEGER,
    PictureDateMonth INTEGER,          -- 0 is January
    PictureDateDay   INTEGER,
    FileSize         INTEGER,
    PictureDate      TEXT,             -- "%Y-%m-%d %H:%M:%S", local time
    Title            TEXT,
    Description      TEXT,
    Keywords         TEXT,             -- joined with "; "
    Longitude        REAL DEFAULT 361.0,
    Latitude         REAL DEFAULT 361.0,
    Rating           INTEGER DEFAULT 3,
    PictureDateAdded TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX PicturesByPath ON PICTURES (PictureFilePath);

CREATE TABLE VIDEOS (
    VideoID        INTEGER PRIMARY KEY AUTOINCREMENT,
    VideoFilePath  TEXT NOT NULL,
    FileSize       INTEGER,
    Rating         INTEGER DEFAULT 3,
    Width          INTEGER,
    Height         INTEGER,
    Duration       INTEGER,
    fps            INTEGER,
    Bitrate        INTEGER,
    CodecVideo     TEXT,
    CodecAudio     TEXT,
    TNWidth        INTEGER DEFAULT 0,
    TNHeight       INTEGER DEFAULT 0,
    Thumbnail      BLOB,               -- TNWidth x TNHeight RGB triplets, top row first
    VideoDateAdded TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX VideosByPath ON VIDEOS (VideoFilePath);

CREATE TABLE AlbumMaster (
    AlbumID   INTEGER PRIMARY KEY AUTOINCREMENT,
    AlbumName TEXT NOT NULL
);
CREATE TABLE Album (
    AlbumID   INTEGER NOT NULL,
    ContentID INTEGER NOT NULL
);
CREATE INDEX AlbumByContent ON Album (ContentID);

CREATE TABLE VideoAlbumMaster (
    AlbumID   INTEGER PRIMARY KEY AUTOINCREMENT,
    AlbumName TEXT NOT NULL
);
CREATE TABLE VideoAlbum (
    AlbumID   INTEGER NOT NULL,
    ContentID INTEGER NOT NULL
);
CREATE INDEX VideoAlbumByContent ON VideoAlbum (ContentID);

CREATE TABLE MMProjects (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    Name         TEXT,
    DimensionX   INTEGER,
    DimensionY   INTEGER,
    BGColor      TEXT,
    TextColor    TEXT,
    MusicFile    TEXT,
    MusicVolume  INTEGER,
    OverlayText  TEXT,
    FontName     TEXT,
    FontStyle    INTEGER,
    FontSize     INTEGER,
    TextAligment INTEGER
);
CREATE TABLE MMFrames (
    ProjectID    INTEGER NOT NULL,
    Position     INTEGER,
    Type         INTEGER,
    Properties   TEXT,
    UniqueItemID INTEGER
);

CREATE TABLE System (
    DBVersion INTEGER NOT NULL
);
INSERT INTO System (DBVersion) VALUES (5);

-- Steps from older libraries: version 1 had pictures, videos and albums only.
CREATE TABLE Upgrades (
    Version    INTEGER NOT NULL,
    ExecScript TEXT NOT NULL
);
INSERT INTO Upgrades (Version, ExecScript) VALUES
 (2, 'CREATE TABLE IF NOT EXISTS MMProjects (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, DimensionX INTEGER, DimensionY INTEGER, BGColor TEXT, TextColor TEXT, MusicFile TEXT, MusicVolume INTEGER, OverlayText TEXT, FontName TEXT, FontStyle INTEGER, FontSize INTEGER, TextAligment INTEGER)'),
 (3, 'CREATE TABLE IF NOT EXISTS MMFrames (ProjectID INTEGER NOT NULL, Position INTEGER, Type INTEGER, Properties TEXT, UniqueItemID INTEGER)'),
 (4, 'CREATE INDEX IF NOT EXISTS PicturesByPath ON PICTURES (PictureFilePath)'),
 (5, 'CREATE INDEX IF NOT EXISTS VideosByPath ON VIDEOS (VideoFilePath)');

COMMIT;
