<?xml version="1.0" encoding="UTF-8"?>
<!-- One page per thumbnail page: the thumbnails with their fields and the page links. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes" encoding="UTF-8" indent="no" doctype-system="about:legacy-compat"/>
  <xsl:param name="ThumbnailPageStartItem" select="1"/>
  <xsl:param name="ImagePageStartItem" select="1"/>
  <xsl:variable name="page" select="/Doc/ThumbnailPages/Page[CurrentThumbnailPageNumber = $ThumbnailPageStartItem]"/>
  <xsl:variable name="prefix" select="string($page/ThumbnailPagePathPrefix)"/>
  <xsl:variable name="t" select="/Doc/Translations"/>

  <xsl:template match="/">
    <html>
      <xsl:call-template name="head"><xsl:with-param name="prefix" select="$prefix"/></xsl:call-template>
      <body style="background-color:#{/Doc/Colors/*[1]/ColorValue}">
        <xsl:if test="/Doc/IncludeHeader = 1">
          <xsl:call-template name="block"><xsl:with-param name="block" select="/Doc/Header"/><xsl:with-param name="prefix" select="$prefix"/></xsl:call-template>
        </xsl:if>
        <h1 style="font-family:{/Doc/Fonts/*[1]/Family};font-size:{/Doc/Fonts/*[1]/Size}pt;color:#{/Doc/Fonts/*[1]/ColorValue}"><xsl:value-of select="/Doc/TitleBarText"/></h1>
        <ul class="list">
          <xsl:for-each select="$page/Item"><li><xsl:call-template name="thumb"/></li></xsl:for-each>
        </ul>
        <div class="nav">
          <xsl:if test="string($page/PreviousThumbnailPagePath) != ''"><a href="{$prefix}{$page/PreviousThumbnailPagePath}"><xsl:value-of select="$t/Previous"/></a> | </xsl:if>
          <xsl:value-of select="$t/Pages"/>:
          <xsl:for-each select="/Doc/ThumbnailPages/Page">
            <xsl:text> </xsl:text>
            <a href="{$prefix}{ThumbnailPagePath}"><xsl:value-of select="CurrentThumbnailPageNumber"/></a>
          </xsl:for-each>
          <xsl:if test="string($page/NextThumbnailPagePath) != ''"> | <a href="{$prefix}{$page/NextThumbnailPagePath}"><xsl:value-of select="$t/Next"/></a></xsl:if>
        </div>
        <xsl:if test="/Doc/IncludeFooter = 1">
          <xsl:call-template name="block"><xsl:with-param name="block" select="/Doc/Footer"/><xsl:with-param name="prefix" select="$prefix"/></xsl:call-template>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="thumb">
    <a href="{$prefix}{ImagePagePath}"><img src="{$prefix}{ThumbnailPath}" width="{ThumbnailWidth}" height="{ThumbnailHeight}" alt=""/></a>
    <xsl:call-template name="tags"><xsl:with-param name="group" select="ThumbnailTags"/></xsl:call-template>
  </xsl:template>
  <xsl:template name="block">
    <xsl:param name="block"/>
    <xsl:param name="prefix"/>
    <div class="block">
      <xsl:if test="$block/UseImage = 1 and string($block/ImagePath) != ''">
        <img class="logo" src="{$prefix}{$block/ImagePath}" alt=""/>
      </xsl:if>
      <xsl:if test="$block/UseInfo = 1">
        <xsl:if test="$block/IncludeText = 1"><span class="text"><xsl:value-of select="$block/Text"/></span></xsl:if>
        <xsl:if test="$block/IncludeAuthor = 1"><span class="author"><xsl:value-of select="$block/Author"/></span></xsl:if>
        <xsl:if test="$block/IncludeEmail = 1 and string($block/Email) != ''"><a class="email" href="mailto:{$block/Email}"><xsl:value-of select="$block/Email"/></a></xsl:if>
        <xsl:if test="$block/IncludeDate = 1 and $block/Date"><span class="date"><xsl:value-of select="$block/Date"/></span></xsl:if>
      </xsl:if>
      <xsl:text> </xsl:text>
    </div>
  </xsl:template>

  <xsl:template name="tags">
    <xsl:param name="group"/>
    <div class="tags">
      <xsl:for-each select="$group/*">
        <xsl:choose>
          <xsl:when test="name() = 'Rating'">
            <span class="rating" title="{Value}"><xsl:for-each select="Iterator">&#9733;</xsl:for-each><xsl:for-each select="OffIterator">&#9734;</xsl:for-each></span>
          </xsl:when>
          <xsl:when test="name() = 'Tag'">
            <span class="tag odd{Odd}"><xsl:value-of select="Name"/>: <xsl:value-of select="Value"/></span>
          </xsl:when>
          <xsl:otherwise>
            <span class="{translate(name(), 'DFN', 'dfn')}"><xsl:value-of select="Value"/></span>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
      <xsl:text> </xsl:text>
    </div>
  </xsl:template>

  <xsl:template name="head">
    <xsl:param name="prefix"/>
    <head>
      <meta charset="UTF-8"/>
      <title><xsl:value-of select="/Doc/TitleBarText"/></title>
      <link rel="stylesheet" type="text/css" href="{$prefix}style.css"/>
    </head>
  </xsl:template>

</xsl:stylesheet>
