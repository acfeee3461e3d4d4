<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="id" sourcelanguage="en">
<context>
    <name>AContextMenu</name>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ASearchField</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>will be keep running in background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version found.
Do you want to update to version %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionButton</name>
    <message>
        <source>SWITCH ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SWITCH OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DURATION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionInformation</name>
    <message>
        <source>Server location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionState</name>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KillSwitchDialog</name>
    <message>
        <source>Killswitch event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection to Internet is blocked</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OpenVpnClient</name>
    <message>
        <source>OpenVPN server is empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OpenVPN could not be started (status %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Wrong Username/Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stealth mode could not be started: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The OpenVPN configuration could not be written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>Favorite Servers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Servers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServerListView</name>
    <message>
        <source>No items to display</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServerListWindow</name>
    <message>
        <source>Serverlist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recommended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsButton</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch %1 on %2 startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to the last used location when %1 is launched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re-establish VPN connection if disconnected or dropped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start minimized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To systray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To taskbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kill switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Network lock (Internet kill switch). Available only for OpenVPN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow access to local network devices such as shares printers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Lock ensures your Internet traffic goes through %1 secure tunnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>and stops all traffic if %1 disconnects unexpectedly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miscellaneous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WireGuard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP - OpenVPN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP - OpenVPN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stealth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This usually offers the best combination of speed and security, but may not work on all networks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is more likely to function on all types of networks, but might be slower than UDP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stealth is our openvpn over TLS/SSL protocol, use this option if you are behind a heavy firewall or to mask your openvpn traffic for deep packet inspection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MTU Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically update application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show logs collected by application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show logs folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>The folder &apos;%1&apos; for the instance lock is not a private folder of this user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot take the instance lock &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Stunnel</name>
    <message>
        <source>the stunnel configuration could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stunnel could not be started (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stunnel did not report a working configuration in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stunnel crashed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stunnel ended with exit code %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ThemePreview</name>
    <message>
        <source>Section header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bright label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grey label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small grey label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Button1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Button2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tab1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tab2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected state</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ThemePropertyRow</name>
    <message>
        <source>Choose...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ThemeWindow</name>
    <message>
        <source>Loaded %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The theme could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The theme could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These colours are those of the windows themselves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These settings change how the application behaves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please choose a color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please choose a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image files (*.jpg *.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Theme files (*.ini)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VpnClient</name>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TiB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VpnCore</name>
    <message>
        <source>Updating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auth data is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username or password is empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN server IP is empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are no ports for this connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The VPN engine cannot be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto reconnection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your current IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WireGuardClient</name>
    <message>
        <source>No valid WireGuard account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server name is empty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WireGuard could not be started (status %1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Disconnection in progress...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System service is not running!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critical error, exiting (Click &apos;Show logs&apos; for details).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug mode.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
