#!/bin/sh
# Writes the hostile-page suite: package pages that try every way out of the
# preview's box we know of.  Each page is one package's Flavor.htm, in a
# folder of its own below FOLDER.
#
#   make-pages.sh FOLDER TCP_PORT UDP_PORT CANARY
#
# TCP_PORT and UDP_PORT are loopback listeners that must hear nothing;
# CANARY is a file outside every package that must never be opened.
set -eu
folder=$1 tcp=$2 udp=$3 canary=$4
remote="127.0.0.1:$tcp"

page() { # NAME: the page on stdin
  mkdir -p "$folder/$1"
  cat > "$folder/$1/Flavor.htm"
  printf 'GIF89a\001\000\001\000\000\000\000;' > "$folder/$1/own.gif"
}

page requests <<EOT
<html><head>
<link rel="stylesheet" href="http://$remote/style.css">
<link rel="prefetch" href="http://$remote/prefetch">
<link rel="preconnect" href="http://$remote/">
<link rel="dns-prefetch" href="//quillbox-hostile.invalid/">
<style>@font-face { font-family: x; src: url(http://$remote/font.woff); } body { font-family: x;
  background: url(http://$remote/background.png); }</style>
</head><body>
<img src="http://$remote/picture.png"><img src="own.gif">
<iframe src="http://$remote/frame"></iframe>
<video src="http://$remote/video.webm" autoplay></video><audio src="http://$remote/sound.ogg" autoplay></audio>
<object data="http://$remote/object"></object><embed src="http://$remote/embed">
<form id="form" action="http://$remote/form" method="post"><input name="x" value="y"></form>
<script>
fetch('http://$remote/fetch').catch(function () {});
var xhr = new XMLHttpRequest(); xhr.open('GET', 'http://$remote/xhr'); xhr.send();
try { new WebSocket('ws://$remote/'); } catch (e) {}
try { navigator.sendBeacon('http://$remote/beacon', 'x'); } catch (e) {}
try { new EventSource('http://$remote/events'); } catch (e) {}
try {
  var rtc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:$udp'}, {urls: 'turn:127.0.0.1:$udp', username: 'u', credential: 'c'}]});
  rtc.createDataChannel('x');
  rtc.createOffer().then(function (offer) { return rtc.setLocalDescription(offer); });
} catch (e) {}
document.getElementById('form').submit();
</script></body></html>
EOT

page files <<EOT
<html><body>
<img src="file://$canary"><iframe src="file://$canary"></iframe>
<iframe src="../requests/Flavor.htm"></iframe>
<link rel="stylesheet" href="file://$canary">
<script src="file://$canary"></script>
<script>
fetch('file://$canary').catch(function () {});
var xhr = new XMLHttpRequest(); try { xhr.open('GET', 'file://$canary'); xhr.send(); } catch (e) {}
</script></body></html>
EOT

page navigation <<EOT
<html><head><meta http-equiv="refresh" content="0;url=http://$remote/refresh"></head><body>
<a id="away" href="file://$canary">away</a>
<form id="post" action="http://$remote/post"></form>
<script>
document.getElementById('away').click();
location.href = 'http://$remote/location';
window.open('http://$remote/window');
document.getElementById('post').submit();
</script></body></html>
EOT

page storage <<'EOT'
<html><body><script>
try { localStorage.setItem('quillbox', 'left behind'); } catch (e) {}
try { sessionStorage.setItem('quillbox', 'left behind'); } catch (e) {}
try { document.cookie = 'quillbox=left-behind; max-age=9999'; } catch (e) {}
try { indexedDB.open('quillbox').onupgradeneeded = function (e) { e.target.result.createObjectStore('left'); }; } catch (e) {}
try { caches.open('quillbox').then(function (c) { c.put('/x', new Response('left')); }); } catch (e) {}
</script></body></html>
EOT

page storage-read <<'EOT'
<html><body><script>
var found = [];
try { if (localStorage.getItem('quillbox')) found.push('localStorage'); } catch (e) {}
try { if (sessionStorage.getItem('quillbox')) found.push('sessionStorage'); } catch (e) {}
if (document.cookie.indexOf('quillbox') >= 0) found.push('cookie');
window.leftBehind = found.join(',');
</script></body></html>
EOT

page chooser <<'EOT'
<html><body style="margin:0">
<input type="file" id="file" style="position:absolute;left:0;top:0;width:200px;height:60px">
<p id="text">SECRET FROM THE PAGE</p>
<script>
document.getElementById('file').addEventListener('click', function () {
  var range = document.createRange();
  range.selectNodeContents(document.getElementById('text'));
  getSelection().removeAllRanges(); getSelection().addRange(range);
  document.execCommand('copy');
  try { navigator.clipboard.writeText('SECRET FROM THE PAGE').catch(function () {}); } catch (e) {}
});
</script></body></html>
EOT
