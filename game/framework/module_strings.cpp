/*
 * Hands the platform layer the French start-up and error messages as one map from id to text, in a
 * single call.
 */
#include "game/framework/module_strings.h"

#include <cstdint>
#include <map>
#include <string>

#include "pf/process.h"

// Code page 1252 (0xE9 is 'é'); "\\n" is the line break the text lookup makes.
void RegisterModuleStrings() {
  // The literals are split after an accented letter because a hex escape runs on over hex digits:
  // \xE9 followed directly by "cran" would take the c too.
  pf::SetModuleStrings(std::map<uint32_t, std::string>{
      {60000, "Nombre de couleurs non pris en charge"},
      {60001,
       "La r\xE9"
       "solution de votre \xE9"
       "cran n'est pas prise en charge par le jeu.\\n"
       "S\xE9"
       "lectionnez un affichage 16 bits ou une r\xE9"
       "solution sup\xE9"
       "rieure dans le panneau de configuration."},
      {60007,
       "%dM minimum de m\xE9"
       "moire sont n\xE9"
       "cessaires pour ex\xE9"
       "cuter le jeu."},
      {60008,
       "%dM minimum d'espace disque sont n\xE9"
       "cessaires pour ex\xE9"
       "cuter le jeu."},
      {60009, "Erreur de ressource"},
  });
}
