// The entry keys the demo mission's records name, one per component and kind.
// The mission family writes them into the object records; the component
// family writes an entry under each into the file the kind's create reads.
#pragma once

namespace mkworld {

// Appearances (appr.iff).
constexpr const char* kHelicopterLook = "VOVE";   // the player's and the wingman's helicopter
constexpr const char* kGunshipLook = "EHL1";      // the enemy gunship
constexpr const char* kTankLook = "TANK";
constexpr const char* kTruckLook = "TRCK";      // the lessons' range trucks
constexpr const char* kSamSiteLook = "SAMS";
constexpr const char* kBunkerLook = "BNKR";       // the ammunition bunker, an inanimate target
constexpr const char* kFlakLook = "ZSU4";         // the self-propelled anti-aircraft gun

// The player's helicopter.
constexpr const char* kPlayerMovement = "PLYR";   // helimdat.iff
constexpr const char* kPlayerWeapons = "PWCN";    // wdat.iff
constexpr const char* kPlayerDamage = "PDMG";     // plyrdamg.iff
constexpr const char* kPlayerRadio = "PRAD";      // plyrrdio.iff
constexpr const char* kPlayerCockpit = "PCPT";    // plyrcpit.iff: two MFDs and the up-front display
constexpr const char* kPlayerCockpitOne = "PCP1"; // plyrcpit.iff: one MFD, the radar-warning scope and bars
constexpr const char* kPlayerDetection = "PDTC";  // plyrdtct.iff: the radar variant, sight and fire-control radar
constexpr const char* kBasicDetection = "PDTB";   // plyrdtct.iff: the basic model, the sight alone

// The wingman and the enemy gunship (AI helicopters).
constexpr const char* kWingmanMovement = "WMAN";  // helimdat.iff
constexpr const char* kGunshipMovement = "EHEL";  // helimdat.iff
constexpr const char* kWingmanWeapons = "WWCN";   // wdat.iff
constexpr const char* kGunshipWeapons = "EWCN";   // wdat.iff
constexpr const char* kHelicopterDamage = "HDMG"; // damg.iff
constexpr const char* kHelicopterRadio = "HRAD";  // rdio.iff
constexpr const char* kHelicopterDetection = "HDTC";  // nplydtct.iff

// The enemy ground-attack jet that flies a pass over the theatre.
constexpr const char* kJetLook = "SU25";          // appr.iff
constexpr const char* kJetMovement = "SU25";      // jplnmdat.iff
constexpr const char* kJetWeapons = "JWCN";       // wdat.iff
constexpr const char* kJetDamage = "JDMG";        // damg.iff
constexpr const char* kJetDetection = "SU25";     // jplndtct.iff

// Ground units.
constexpr const char* kTankMovement = "TMOV";     // mgobmdat.iff
constexpr const char* kSamSiteMovement = "SMOV";  // stationary: its record's own data
constexpr const char* kTankWeapons = "TWCN";      // wdat.iff
constexpr const char* kSamSiteWeapons = "SWCN";   // wdat.iff
constexpr const char* kFlakWeapons = "AWCN";      // wdat.iff
constexpr const char* kTankDamage = "TDMG";       // damg.iff
constexpr const char* kSamSiteDamage = "SDMG";    // damg.iff
constexpr const char* kFlakDamage = "FDMG";       // damg.iff
constexpr const char* kBunkerDamage = "BDMG";     // damg.iff
constexpr const char* kGroundRadio = "GRAD";      // rdio.iff
constexpr const char* kTankDetection = "TDTC";    // gobjdtct.iff
constexpr const char* kSamSiteDetection = "SDTC"; // gobjdtct.iff
constexpr const char* kScreenedSamDetection = "NDTC"; // gobjdtct.iff: CAMP003's site
constexpr const char* kFlakDetection = "ADTC";    // gobjdtct.iff

}  // namespace mkworld
