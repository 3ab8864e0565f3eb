"""The chart of a benchmark run: each target's measured ratio against its
limit, on a log scale, green where met, red where missed, grey where only
reported; a compared build's figure, when there is one, as a ring. Drawn
with matplotlib when it is installed, else with Pillow (without the rings)."""


def _rows(results):
    rows = []
    for t in results["targets"]:
        if t["value"] is None:
            continue
        colour = {"met": "#2e8b57", "MISSED": "#c0392b"}.get(t["verdict"], "#7f8c8d")
        limit = "<= %.2f" % t["limit"] if t["limit"] is not None else "reported"
        rows.append(("%s  (%s)" % (t["label"], limit), t["value"], t["limit"], colour,
                     t.get("compared")))
    return rows


def _title(results):
    m = results["machine"]
    return "Packrift and Glazemill: ours / contender, medians of %d (%s scale, %d cores, %s)" % (
        results["reps"], results["scale"], m["cores"], m["date"][:10])


def draw(results, path: str) -> None:
    rows = _rows(results)
    if not rows:
        return
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        _draw_with_pillow(rows, _title(results), path)
        return
    fig, ax = plt.subplots(figsize=(11, 0.42 * len(rows) + 1.4))
    ys = list(range(len(rows)))[::-1]
    ax.barh(ys, [r[1] for r in rows], color=[r[3] for r in rows], height=0.6)
    for y, (_, value, limit, _, compared) in zip(ys, rows):
        if limit is not None:
            ax.plot([limit, limit], [y - 0.4, y + 0.4], color="black", linewidth=2)
        if compared:
            ax.plot([compared], [y], marker="o", markersize=7, markerfacecolor="none",
                    markeredgecolor="black")
        # A count can be 0, which a log scale cannot place.
        ax.text(max(value, compared or 0, 1e-3) * 1.08, y, "%.3g" % value +
                (" (compared %.3g)" % compared if compared else ""), va="center", fontsize=8)
    ax.set_yticks(ys)
    ax.set_yticklabels([r[0] for r in rows], fontsize=8)
    ax.set_xscale("log")
    ax.set_xlabel("ratio of medians; memory rows: peak / bound, bytes per node, MiB per MiB\n"
                  "(black tick: target limit; ring: compared build; lower is better)")
    ax.set_title(_title(results), fontsize=9)
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _draw_with_pillow(rows, title, path) -> None:
    import math

    from PIL import Image, ImageDraw

    label_w, bar_w, row_h, top = 520, 420, 22, 30
    image = Image.new("RGB", (label_w + bar_w + 60, top + row_h * len(rows) + 20), "white")
    draw = ImageDraw.Draw(image)
    draw.text((8, 8), title, fill="black")
    lo, hi = math.log10(0.001), math.log10(10)

    def x_of(v):
        return label_w + bar_w * (min(max(math.log10(max(v, 1e-9)), lo), hi) - lo) / (hi - lo)

    for i, (label, value, limit, colour, _) in enumerate(rows):
        y = top + i * row_h
        draw.text((8, y + 4), label, fill="black")
        draw.rectangle([label_w, y + 3, x_of(value), y + row_h - 3], fill=colour)
        if limit is not None:
            draw.line([x_of(limit), y, x_of(limit), y + row_h], fill="black", width=2)
        draw.text((x_of(value) + 4, y + 4), "%.3g" % value, fill="black")
    image.save(path)
