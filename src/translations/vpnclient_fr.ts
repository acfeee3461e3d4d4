<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AContextMenu</name>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
</context>
<context>
    <name>ASearchField</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>will be keep running in background</source>
        <translation>continue de fonctionner en arrière-plan</translation>
    </message>
    <message>
        <source>New version found.
Do you want to update to version %1?</source>
        <translation>Une nouvelle version est disponible.
Voulez-vous passer à la version %1 ?</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
</context>
<context>
    <name>ConnectionButton</name>
    <message>
        <source>SWITCH ON</source>
        <translation>ACTIVER</translation>
    </message>
    <message>
        <source>SWITCH OFF</source>
        <translation>DÉSACTIVER</translation>
    </message>
    <message>
        <source>DURATION</source>
        <translation>DURÉE</translation>
    </message>
</context>
<context>
    <name>ConnectionInformation</name>
    <message>
        <source>Server location</source>
        <translation>Emplacement du serveur</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Reçu</translation>
    </message>
    <message>
        <source>Uploaded</source>
        <translation>Envoyé</translation>
    </message>
</context>
<context>
    <name>ConnectionState</name>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Preparing</source>
        <translation>Préparation</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation>Reconnexion...</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur !</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
</context>
<context>
    <name>KillSwitchDialog</name>
    <message>
        <source>Killswitch event</source>
        <translation>Coupe-circuit déclenché</translation>
    </message>
    <message>
        <source>Connection to Internet is blocked</source>
        <translation>La connexion à Internet est bloquée</translation>
    </message>
</context>
<context>
    <name>OpenVpnClient</name>
    <message>
        <source>OpenVPN server is empty!</source>
        <translation>Aucun serveur OpenVPN n&apos;est indiqué !</translation>
    </message>
    <message>
        <source>OpenVPN could not be started (status %1)</source>
        <translation>OpenVPN n&apos;a pas pu démarrer (état %1)</translation>
    </message>
    <message>
        <source>Error: Wrong Username/Password</source>
        <translation>Erreur : nom d&apos;utilisateur ou mot de passe incorrect</translation>
    </message>
    <message>
        <source>Stealth mode could not be started: %1</source>
        <translation>Le mode furtif n&apos;a pas pu démarrer : %1</translation>
    </message>
    <message>
        <source>The OpenVPN configuration could not be written</source>
        <translation>La configuration OpenVPN n&apos;a pas pu être écrite</translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>Favorite Servers</source>
        <translation>Serveurs favoris</translation>
    </message>
    <message>
        <source>Recent Servers</source>
        <translation>Serveurs récents</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Recherche</translation>
    </message>
    <message>
        <source>Not selected</source>
        <translation>Aucun choix</translation>
    </message>
</context>
<context>
    <name>ServerListView</name>
    <message>
        <source>No items to display</source>
        <translation>Aucun élément à afficher</translation>
    </message>
</context>
<context>
    <name>ServerListWindow</name>
    <message>
        <source>Serverlist</source>
        <translation>Serveurs</translation>
    </message>
    <message>
        <source>Recommended</source>
        <translation>Recommandés</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Récents</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>SettingsButton</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Updated</source>
        <translation>Mis à jour</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>Authentication</source>
        <translation>Authentification</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Startup</source>
        <translation>Démarrage</translation>
    </message>
    <message>
        <source>Launch %1 on %2 startup</source>
        <translation>Lancer %1 au démarrage de %2</translation>
    </message>
    <message>
        <source>Connect to the last used location when %1 is launched</source>
        <translation>Se connecter au dernier emplacement utilisé au lancement de %1</translation>
    </message>
    <message>
        <source>Re-establish VPN connection if disconnected or dropped</source>
        <translation>Rétablir la connexion VPN si elle est coupée ou interrompue</translation>
    </message>
    <message>
        <source>Start minimized</source>
        <translation>Démarrer réduit</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>To systray</source>
        <translation>Masqué</translation>
    </message>
    <message>
        <source>To taskbar</source>
        <translation>Réduit</translation>
    </message>
    <message>
        <source>Kill switch</source>
        <translation>Coupe-circuit</translation>
    </message>
    <message>
        <source>Enable Network lock (Internet kill switch). Available only for OpenVPN</source>
        <translation>Activer le verrouillage réseau (coupe-circuit Internet). Disponible uniquement avec OpenVPN</translation>
    </message>
    <message>
        <source>Allow access to local network devices such as shares printers</source>
        <translation>Autoriser l&apos;accès aux appareils du réseau local, comme les partages et les imprimantes</translation>
    </message>
    <message>
        <source>Network Lock ensures your Internet traffic goes through %1 secure tunnel</source>
        <translation>Le verrouillage réseau fait passer votre trafic Internet par le tunnel sécurisé de %1</translation>
    </message>
    <message>
        <source>and stops all traffic if %1 disconnects unexpectedly</source>
        <translation>et bloque tout le trafic si %1 se déconnecte de façon inattendue</translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Show notifications</source>
        <translation>Afficher les notifications</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protocole</translation>
    </message>
    <message>
        <source>WireGuard</source>
        <translation>WireGuard</translation>
    </message>
    <message>
        <source>UDP - OpenVPN</source>
        <translation>UDP - OpenVPN</translation>
    </message>
    <message>
        <source>TCP - OpenVPN</source>
        <translation>TCP - OpenVPN</translation>
    </message>
    <message>
        <source>Stealth</source>
        <translation>Stealth</translation>
    </message>
    <message>
        <source>This usually offers the best combination of speed and security, but may not work on all networks</source>
        <translation>Offre en général le meilleur équilibre entre vitesse et sécurité, mais peut ne pas fonctionner sur tous les réseaux</translation>
    </message>
    <message>
        <source>This is more likely to function on all types of networks, but might be slower than UDP</source>
        <translation>Fonctionne plus sûrement sur tous les types de réseaux, mais peut être plus lent qu&apos;UDP</translation>
    </message>
    <message>
        <source>Stealth is our openvpn over TLS/SSL protocol, use this option if you are behind a heavy firewall or to mask your openvpn traffic for deep packet inspection</source>
        <translation>Stealth est notre protocole OpenVPN sur TLS/SSL : choisissez-le derrière un pare-feu strict, ou pour cacher votre trafic OpenVPN à l&apos;inspection approfondie des paquets</translation>
    </message>
    <message>
        <source>IPv6</source>
        <translation>IPv6</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>MTU Size</source>
        <translation>Taille MTU</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>Auto Update</source>
        <translation>Mise à jour automatique</translation>
    </message>
    <message>
        <source>Automatically update application</source>
        <translation>Mettre à jour l&apos;application automatiquement</translation>
    </message>
    <message>
        <source>Show logs</source>
        <translation>Journaux</translation>
    </message>
    <message>
        <source>Show logs collected by application</source>
        <translation>Afficher les journaux de l&apos;application</translation>
    </message>
    <message>
        <source>Show logs folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>The folder &apos;%1&apos; for the instance lock is not a private folder of this user.</source>
        <translation>Le dossier « %1 » du verrou d&apos;instance n&apos;est pas un dossier privé de cet utilisateur.</translation>
    </message>
    <message>
        <source>Cannot take the instance lock &apos;%1&apos;.</source>
        <translation>Impossible de prendre le verrou d&apos;instance « %1 ».</translation>
    </message>
</context>
<context>
    <name>Stunnel</name>
    <message>
        <source>the stunnel configuration could not be written</source>
        <translation>la configuration de stunnel n&apos;a pas pu être écrite</translation>
    </message>
    <message>
        <source>stunnel could not be started (%1)</source>
        <translation>stunnel n&apos;a pas pu démarrer (%1)</translation>
    </message>
    <message>
        <source>stunnel did not report a working configuration in time</source>
        <translation>stunnel n&apos;a pas signalé de configuration valide à temps</translation>
    </message>
    <message>
        <source>stunnel crashed</source>
        <translation>stunnel s&apos;est arrêté brutalement</translation>
    </message>
    <message>
        <source>stunnel ended with exit code %1</source>
        <translation>stunnel s&apos;est terminé avec le code %1</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
</context>
<context>
    <name>ThemePreview</name>
    <message>
        <source>Section header</source>
        <translation>En-tête de section</translation>
    </message>
    <message>
        <source>Bright label</source>
        <translation>Libellé clair</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Libellé</translation>
    </message>
    <message>
        <source>Grey label</source>
        <translation>Libellé gris</translation>
    </message>
    <message>
        <source>Small grey label</source>
        <translation>Petit libellé gris</translation>
    </message>
    <message>
        <source>Button</source>
        <translation>Bouton</translation>
    </message>
    <message>
        <source>Button1</source>
        <translation>Bouton1</translation>
    </message>
    <message>
        <source>Button2</source>
        <translation>Bouton2</translation>
    </message>
    <message>
        <source>Switch</source>
        <translation>Interrupteur</translation>
    </message>
    <message>
        <source>Tab1</source>
        <translation>Onglet1</translation>
    </message>
    <message>
        <source>Tab2</source>
        <translation>Onglet2</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>No image</source>
        <translation>Aucune image</translation>
    </message>
    <message>
        <source>Cannot show</source>
        <translation>Affichage impossible</translation>
    </message>
    <message>
        <source>Connected state</source>
        <translation>État connecté</translation>
    </message>
    <message>
        <source>Disconnected state</source>
        <translation>État déconnecté</translation>
    </message>
</context>
<context>
    <name>ThemePropertyRow</name>
    <message>
        <source>Choose...</source>
        <translation>Choisir...</translation>
    </message>
</context>
<context>
    <name>ThemeWindow</name>
    <message>
        <source>Loaded %1</source>
        <translation>%1 chargé</translation>
    </message>
    <message>
        <source>The theme could not be loaded.</source>
        <translation>Le thème n&apos;a pas pu être chargé.</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 enregistré</translation>
    </message>
    <message>
        <source>The theme could not be saved.</source>
        <translation>Le thème n&apos;a pas pu être enregistré.</translation>
    </message>
    <message>
        <source>These colours are those of the windows themselves.</source>
        <translation>Ces couleurs sont celles des fenêtres elles-mêmes.</translation>
    </message>
    <message>
        <source>These settings change how the application behaves.</source>
        <translation>Ces réglages modifient le comportement de l&apos;application.</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Please choose a color</source>
        <translation>Veuillez choisir une couleur</translation>
    </message>
    <message>
        <source>Please choose a file</source>
        <translation>Veuillez choisir un fichier</translation>
    </message>
    <message>
        <source>Image files (*.jpg *.png)</source>
        <translation>Fichiers image (*.jpg *.png)</translation>
    </message>
    <message>
        <source>Theme files (*.ini)</source>
        <translation>Fichiers de thème (*.ini)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>VpnClient</name>
    <message>
        <source>B</source>
        <translation>o</translation>
    </message>
    <message>
        <source>KiB</source>
        <translation>Kio</translation>
    </message>
    <message>
        <source>MiB</source>
        <translation>Mio</translation>
    </message>
    <message>
        <source>GiB</source>
        <translation>Gio</translation>
    </message>
    <message>
        <source>TiB</source>
        <translation>Tio</translation>
    </message>
</context>
<context>
    <name>VpnCore</name>
    <message>
        <source>Updating...</source>
        <translation>Actualisation...</translation>
    </message>
    <message>
        <source>Auth data is empty</source>
        <translation>Les données d&apos;authentification sont vides</translation>
    </message>
    <message>
        <source>Username or password is empty!</source>
        <translation>Le nom d&apos;utilisateur ou le mot de passe est vide !</translation>
    </message>
    <message>
        <source>VPN server IP is empty!</source>
        <translation>L&apos;adresse IP du serveur VPN est vide !</translation>
    </message>
    <message>
        <source>There are no ports for this connection</source>
        <translation>Aucun port ne convient à cette connexion</translation>
    </message>
    <message>
        <source>The VPN engine cannot be started</source>
        <translation>Le moteur VPN ne peut pas démarrer</translation>
    </message>
    <message>
        <source>Auto reconnection</source>
        <translation>Reconnexion automatique</translation>
    </message>
    <message>
        <source>Best in</source>
        <translation>Le plus rapide en</translation>
    </message>
    <message>
        <source>Your current IP</source>
        <translation>Votre adresse IP actuelle</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>WireGuardClient</name>
    <message>
        <source>No valid WireGuard account</source>
        <translation>Aucun compte WireGuard valide</translation>
    </message>
    <message>
        <source>Server name is empty!</source>
        <translation>Le nom du serveur est vide !</translation>
    </message>
    <message>
        <source>WireGuard could not be started (status %1)</source>
        <translation>WireGuard n&apos;a pas pu démarrer (état %1)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Disconnection in progress...</source>
        <translation>Déconnexion en cours...</translation>
    </message>
    <message>
        <source>System service is not running!</source>
        <translation>Le service système n&apos;est pas lancé !</translation>
    </message>
    <message>
        <source>Critical error, exiting (Click &apos;Show logs&apos; for details).</source>
        <translation>Erreur critique, arrêt du programme (cliquez sur « Afficher les journaux » pour les détails).</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Show logs</source>
        <translation>Afficher les journaux</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Debug mode.</source>
        <translation>Mode débogage.</translation>
    </message>
</context>
</TS>
