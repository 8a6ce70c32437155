#!/usr/bin/env bash
# Makes the game's sounds with SoX (Debian package sox): short effects, the menu tune and the About
# screen's short loop,
# 22 050 Hz mono 16-bit WAV. The results are committed; run this again after changing a recipe.
# SoX runs with -R (repeatable random numbers, no random dither), so the files come out the same
# every time.
set -euo pipefail
cd "$(dirname "$0")"

rate=22050
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# sox with the house format for every file it writes.
s() { sox -R -D "$@"; }
out() { echo -r "$rate" -b 16 -c 1 "$1"; }

calc() { awk "BEGIN { print $1 }"; }

# One note: note FILE FREQUENCY SECONDS [WAVE]
# A plucked, quickly decaying tone with a soft octave above it; the tail fades to silence so that
# notes join without clicks.
note() {
    local file=$1 freq=$2 len=$3 wave=${4:-triangle}
    s -n $(out "$file") synth "$len" "$wave" "$freq" sine mix "$(calc "$freq * 2")" \
        fade q 0.004 "$len" "$(calc "$len * 0.85")" gain -n -3
}

rest() { s -n $(out "$1") trim 0 "$2"; }

# A bright pop: a noise crack over a fast falling whistle, gone in a tenth of a second.
s -n $(out "$tmp/pop.wav") synth 0.11 sine 1800-260 whitenoise mix gain -6 \
    highpass 400 fade q 0.001 0.11 0.1 gain -n -1
cp "$tmp/pop.wav" BaloonPop.wav

# A toy caught: a rubbery bloop that bends up.
s -n $(out ToyPop.wav) synth 0.22 sine 320-980 sine mix 640-1960 tremolo 28 40 \
    fade q 0.005 0.22 0.16 gain -n -2

# Seconds won: two rising chime notes.
note "$tmp/p1.wav" 987.77 0.09
note "$tmp/p2.wav" 1479.98 0.22
s "$tmp/p1.wav" "$tmp/p2.wav" $(out PlusSec.wav) gain -n -2

# Seconds lost: two falling, hollow notes.
note "$tmp/m1.wav" 523.25 0.11 square
note "$tmp/m2.wav" 349.23 0.26 square
s "$tmp/m1.wav" "$tmp/m2.wav" $(out "$tmp/minus.wav")
s "$tmp/minus.wav" $(out MinusSec.wav) lowpass 2400 gain -n -3

# A bomb: a low rumble of noise under a falling thump.
s -n $(out "$tmp/rumble.wav") synth 0.7 brownnoise lowpass 500 fade q 0.002 0.7 0.62
s -n $(out "$tmp/thump.wav") synth 0.5 sine 140-38 fade q 0.001 0.5 0.45
s -m "$tmp/rumble.wav" "$tmp/thump.wav" $(out BombSound.wav) overdrive 8 gain -n -1

# A button: a short soft tick.
s -n $(out ButtonClick.wav) synth 0.035 sine 2200-1400 fade q 0.001 0.035 0.03 gain -n -4

# A popup: a short swoosh up, then a bell.
s -n $(out "$tmp/swoosh.wav") synth 0.14 pinknoise bandpass 1800 1.2q fade q 0.08 0.14 0.05
note "$tmp/bell.wav" 1567.98 0.32 sine
s "$tmp/swoosh.wav" "$tmp/bell.wav" $(out PopupArrive.wav) gain -n -2

# The music: cheerful eighth-note tunes over a bass, at 150 beats a minute.
eighth=0.2
song=()

# The menu tune: eight two-bar phrases (25.6 s) in C major, A B A' C D B A' and an ending that
# leads back to the start, so that a minute in the menu hears it barely twice. Each phrase has its
# own bass line; a soft chord pad and a light shaker keep it moving without getting loud.
C5=523.25 D5=587.33 E5=659.26 F5=698.46 G5=783.99 A5=880.00 B5=987.77 C6=1046.50 D6=1174.66
G4=392.00 A4=440.00 C4=261.63 D4=293.66 E4=329.63 F4=349.23
C3=130.81 D3=146.83 E2=82.41 F2=87.31 G2=98.00 A2=110.00

phrase() {  # phrase NAME WAVE NOTE[:EIGHTHS]... (a frequency, or 0 for a rest)
    local name=$1 wave=$2
    shift 2
    local parts=() i=0
    for token in "$@"; do
        local f=${token%%:*} n=1
        [ "$token" != "$f" ] && n=${token##*:}
        local len
        len=$(calc "$eighth * $n")
        if [ "$f" = 0 ]; then
            rest "$tmp/$name-$i.wav" "$len"
        else
            note "$tmp/$name-$i.wav" "$f" "$len" "$wave"
        fi
        parts+=("$tmp/$name-$i.wav")
        i=$((i + 1))
    done
    s "${parts[@]}" $(out "$tmp/$name.wav")
}

# A two-bar bass line: four roots, each a plucked quarter and a quarter's rest.
bassline() {  # bassline NAME ROOT ROOT ROOT ROOT
    local name=$1
    shift
    local notes=()
    for f in "$@"; do notes+=("$f" 0 "$f" 0); done
    phrase "$name" sine "${notes[@]}"
}

# A soft chord for half a bar under each root: root, third and fifth an octave or two up.
pad() {  # pad NAME ROOT...
    local name=$1
    shift
    local parts=() i=0
    for f in "$@"; do
        s -n $(out "$tmp/$name-$i.wav") synth 0.8 sine "$(calc "$f * 4")" \
            sine mix "$(calc "$f * 5")" sine mix "$(calc "$f * 6")" \
            fade h 0.12 0.8 0.25 gain -n -18
        parts+=("$tmp/$name-$i.wav")
        i=$((i + 1))
    done
    s "${parts[@]}" $(out "$tmp/$name.wav")
}

# The shaker: a short breath of noise on every off-beat of a phrase.
s -n $(out "$tmp/tick.wav") synth 0.03 whitenoise gain -8 highpass 6000 fade q 0.002 0.03 0.025 gain -n -26
rest "$tmp/tick-gap.wav" "$(calc "$eighth - 0.03")"
rest "$tmp/tick-rest.wav" "$eighth"
shaker=()
for _ in 1 2 3 4 5 6 7 8; do shaker+=("$tmp/tick-rest.wav" "$tmp/tick.wav" "$tmp/tick-gap.wav"); done
s "${shaker[@]}" $(out "$tmp/shaker.wav")

phrase A triangle $E5 $G5 $A5 $G5 $E5 $D5 $C5 $D5 $E5 $G5 $C6 $A5 $G5:2 $E5 0
phrase B triangle $A5 $A5 $G5 $E5 $F5:2 $E5 $D5 $E5 $E5 $D5 $C5 $D5:2 $G4:2
phrase A2 triangle $E5 $G5 $A5 $G5 $E5 $D5 $C5 $D5 $E5 $G5 $C6 $D6 $C6:2 0:2
phrase C triangle $G5:2 $A5 $G5 $E5:2 $C5 $D5 $E5:2 $G5 $E5 $D5:2 0:2
phrase D sine $A4:2 $C5 $D5 $E5:2 $D5 $C5 $G4:2 $A4 $C5 $D5:4
phrase End triangle $E5 $G5 $A5 $G5 $E5 $D5 $C5 $D5 $E5 $D5 $C5 $A4 $C5:4
bassline bA $C3 $G2 $A2 $F2
bassline bB $F2 $C3 $D3 $G2
bassline bC $A2 $F2 $C3 $G2
bassline bD $F2 $G2 $E2 $A2
bassline bEnd $F2 $G2 $C3 $C3
pad pA $C3 $G2 $A2 $F2
pad pB $F2 $C3 $D3 $G2
pad pC $A2 $F2 $C3 $G2
pad pD $F2 $G2 $E2 $A2
pad pEnd $F2 $G2 $C3 $C3
for part in A:bA:pA B:bB:pB A2:bA:pA C:bC:pC D:bD:pD B:bB:pB A2:bA:pA End:bEnd:pEnd; do
    IFS=: read -r tune bass chords <<<"$part"
    s -m -v 0.7 "$tmp/$tune.wav" -v 1.0 "$tmp/$bass.wav" -v 1.0 "$tmp/$chords.wav" \
        -v 1.0 "$tmp/shaker.wav" $(out "$tmp/song-$tune-$bass.wav")
    song+=("$tmp/song-$tune-$bass.wav")
done
s "${song[@]}" $(out Music.wav) gain -n -4

# The about screen's loop: the same beat, calmer, in a lower register.
C3=130.81 G2=98.00 A2=110.00 F2=87.31
A4=440.00 D4=293.66 E4=329.63 G4=392.00
phrase slow sine $E4 0 $G4 $A4 0 $G4 $E4 0 $D4 0 $E4 $G4 0 $E4 $D4 0
phrase low sine $C3 0 0 0 $A2 0 0 0 $F2 0 0 0 $G2 0 0 0
s -m -v 0.8 "$tmp/slow.wav" -v 1.0 "$tmp/low.wav" $(out MusicAbout.wav) gain -n -5

ls -l ./*.wav
