"""Small builders for scene-data JSON, shared by the scripts that lay out the menus."""


def obj(name, comps=None, children=None, **kw):
    o = {"name": name}
    o.update(kw)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def rect(w, h):
    return {"type": "RectTransform", "size": [w, h]}


def image(sprite, color=None, **kw):
    d = {"type": "Image", "sprite": sprite}
    if color:
        d["color"] = color
    d.update(kw)
    return d


def text(t, size, color=(1, 1, 1, 1), w=700, h=120):
    return [{"type": "Text", "text": t, "fontSize": size, "color": list(color)}, rect(w, h)]


def button(name, sprite, icon, label, ops, x, y, w=320, h=130, extra=None,
           click="MenuManager.PlayButtonClickSound"):
    kids = []
    if icon:
        at = [-w / 2 + 75, 4, 0] if label else [0, 6, 0]
        kids.append(obj("Icon", [image(icon, raycastTarget=False), rect(96, 96)], position=at))
    if label:
        kids.append(obj("Label", text(label, 56, w=w - (120 if icon else 30), h=h - 24),
                        position=[38 if icon else 0, 6, 0]))
    comps = [image(sprite), rect(w, h), {"type": "Button", "onClick": [click] + ops}]
    if extra:
        comps += extra
    return obj(name, comps, kids, position=[x, y, 0])


def popup_animator(close_seconds, holder="Panel", extra_states=None):
    arrive = {"duration": 1.2, "tracks": [
        {"path": holder, "property": "scale", "keys": [[0, 0.2], [0.2, 1.08], [0.3, 0.97], [0.4, 1], [1, 1]]},
        {"path": "Dim", "property": "alpha", "keys": [[0, 0], [0.25, 0.55], [1, 0.55]]}]}
    fast = close_seconds < 1
    # The card swells a little, then shrinks away to nothing: no speck is left while the close ends.
    depart = {"duration": close_seconds, "tracks": [
        {"path": holder, "property": "scale", "keys": [[0, 1], [0.15, 1.06], [1 if fast else 0.45, 0], [1, 0]]},
        {"path": "Dim", "property": "alpha", "keys": [[0, 0.55], [1 if fast else 0.45, 0], [1, 0]]}]}
    clips = {"Arrive": arrive, "Depart": depart}
    states = ["Arrive", "Depart"] + list(extra_states or [])
    for s in extra_states or []:
        clips[s] = arrive
    return {"type": "Animator", "states": states, "parameters": {"IsOpen": False}, "clips": clips,
            "unscaledTime": True,
            "transitions": [{"parameter": "IsOpen", "value": True, "state": "Arrive"},
                            {"parameter": "IsOpen", "value": False, "state": "Depart"}]}


def camera():
    return obj("Main Camera", [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [0.55, 0.8, 1, 1]}],
               tag="MainCamera", position=[0, 0, -10])


def find(lst, name):
    for o in lst:
        if o["name"] == name:
            return o
    raise KeyError(name)
